#pragma once
// The fall of a dropped item onto the ground: the item's look is parented under the drop, given a trigger box
// from its renderers' bounds (so a ray cast that takes triggers picks it) and laid on its thinnest side with a
// random yaw; over 0.3 s of game time it rises, spins and settles, then plays the drop sound once.

#include "platform/assets/AssetRef.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Quat.h"
#include "platform/core/Random.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Kelvox::Platform {
class AudioSource;
class BoxCollider;
}  // namespace Kelvox::Platform

namespace Kelvox::World {

class OriginalGroundDrop : public Platform::Component {
 public:
  static constexpr double FallSeconds = 0.3;
  static constexpr float MinColliderSize = 0.15f;

  // `look` becomes the drop's child; the yaw comes from `random`.
  void Initialize(Platform::SceneObject& look, Platform::Vec3 groundNormal, Platform::AssetRef<Platform::AudioClip> clip,
                  Platform::Random& random);

  bool Landed() const { return landed_; }
  // The look's pose at t (0 … 1 of the fall) relative to the drop.
  void Pose(float t);

  Platform::SceneObject* Model() const { return model_.Get(); }
  Platform::Vec3 Center() const { return center_; }
  Platform::Vec3 Axis() const { return axis_; }
  Platform::Quat FinalRotation() const { return finalRotation_; }
  Platform::AudioSource* Sound() const { return sound_.Get(); }
  Platform::BoxCollider* Collider() const { return collider_.Get(); }

 protected:
  void Update() override;

 private:
  Platform::Ref<Platform::SceneObject> model_;
  Platform::Vec3 center_{};
  Platform::Vec3 axis_{};
  Platform::Quat finalRotation_{};
  Platform::Ref<Platform::AudioSource> sound_;
  Platform::Ref<Platform::BoxCollider> collider_;
  double started_ = 0;
  bool initialized_ = false;
  bool landed_ = false;
};

}  // namespace Kelvox::World
