#pragma once
// The experience orb that flies from a dead monster to the player. The flight is simulated in fixed steps of
// 1/60 s of game time (launched in a random cone, accelerating, then homing), and each frame shows the orb
// between steps with a wobble. Arrival is tested on the segment of each step, so a fast orb cannot jump past its
// target; it raises Completed once, leaves a burst for a second and removes the orb. A lost target, the end of
// its range or 15 s of flight remove the orb without Completed.

#include <memory>

#include "platform/assets/AssetRef.h"
#include "platform/core/Quat.h"
#include "platform/core/Random.h"
#include "platform/core/Signal.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "world/CombatFeedbackData.h"

namespace Kelvox::World {

class OriginalExpFlight : public Platform::Component {
 public:
  static constexpr double Step = 1.0 / 60;
  static constexpr double MaxFlightSeconds = 15;

  // The effect data is made with z up: a world point (x, y, z) is (x, -z, y) there, and back.
  static Platform::Vec3 ToSource(Platform::Vec3 world) { return {world.x, -world.z, world.y}; }
  static Platform::Vec3 FromSource(Platform::Vec3 source) { return {source.x, source.z, -source.y}; }

  // Starts from the object's position towards destination + offset; the launch angles come from `random`.
  void Initialize(Platform::AssetRef<CombatFeedbackData> config, Platform::SceneObject& destination,
                  Platform::Vec3 offset, Platform::Random& random);

  // Raised once, on arrival.
  Platform::Signal<>& Completed() { return completed_; }
  bool Arrived() const { return arrived_; }

  Platform::Vec3 SimulatedPosition() const { return position_; }
  Platform::Vec3 Velocity() const { return velocity_; }
  Platform::Quat LaunchRotation() const { return rotation_; }
  double Age() const { return age_; }
  double Pending() const { return pending_; }
  float Remaining() const { return remaining_; }
  Platform::SceneObject* Visual() const { return visual_.Get(); }

 protected:
  void Update() override;

 private:
  void Launch(Platform::Vec3 direction, Platform::Random& random);
  void MakeVisual();
  // One fixed step; false once the orb has ended (arrived or removed).
  bool Simulate();
  void Home(Platform::Vec3 aim);
  void Arrive(Platform::Vec3 aim);
  void ShowBetweenSteps();
  Platform::Vec3 Aim() const;
  const CombatFeedbackData::Flight& Tuning() const;

  Platform::AssetRef<CombatFeedbackData> data_;
  Platform::Ref<Platform::SceneObject> target_;
  Platform::Ref<Platform::SceneObject> visual_;
  Platform::Vec3 targetOffset_{};
  Platform::Vec3 position_{};
  Platform::Vec3 velocity_{};
  Platform::Vec3 acceleration_{};
  Platform::Quat rotation_{};
  double age_ = 0;
  float remaining_ = 0;
  double pending_ = 0;
  bool arrived_ = false;
  bool ended_ = false;
  Platform::Signal<> completed_;
};

}  // namespace Kelvox::World
