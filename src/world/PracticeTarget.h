#pragma once
// The offline practice dummy: counts up to three strikes, flashes for a moment on each, and shows a darker colour
// once the third flash is over. Its colour goes into the body's material colour property.

#include <string_view>

#include "platform/core/Color.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Kelvox::Platform {
class JsonRecord;
class BoxCollider;
class MeshRenderer;
}  // namespace Kelvox::Platform

namespace Kelvox::World {

class PracticeTarget : public Platform::Component {
 public:
  static constexpr int MaxHits = 3;
  static constexpr double FlashSeconds = 0.23;
  static constexpr std::string_view ColourProperty = "_BaseColor";
  static constexpr Platform::Color Straw{0.71f, 0.46f, 0.19f, 1};
  static constexpr Platform::Color Flash{1, 0.25f, 0.11f, 1};
  static constexpr Platform::Color Done{0.38f, 0.24f, 0.17f, 1};

  // Templates carry the component without fields; the local player configures it.
  struct Fields {};
  static Fields ReadFields(const Platform::JsonRecord& /*record*/) { return {}; }
  PracticeTarget() = default;
  explicit PracticeTarget(const Fields& /*fields*/) {}

  void Configure(Platform::MeshRenderer* body, Platform::BoxCollider* hitbox);
  // Whether the hitbox's closest point lies within `radius` of `point`; false without a hitbox.
  bool ContainsStrike(Platform::Vec3 point, float radius) const;
  // With fewer than MaxHits hits: one more, and a flash.
  void RegisterHit();
  void ResetHits();
  int Hits() const { return hits_; }
  bool Flashing() const { return flashUntil_ > 0; }
  const Platform::BoxCollider* Hitbox() const { return hitbox_.Get(); }

 protected:
  void Update() override;

 private:
  void Show(Platform::Color colour);

  Platform::Ref<Platform::MeshRenderer> body_{};
  Platform::Ref<Platform::BoxCollider> hitbox_{};
  double flashUntil_ = 0;
  int hits_ = 0;
};

}  // namespace Kelvox::World
