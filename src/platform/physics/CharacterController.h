#pragma once
// A kinematic walker: its object's position is the feet. A move goes where it is told, except that the feet never
// sink below the terrain under them; within 0.01 above that terrain the controller counts as grounded. Walls and
// other colliders are not resolved (the map's masks keep walkers off what they must not cross). A disabled
// controller does not move.

#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"

namespace Kelvox::Platform {

class Terrain;

class CharacterController : public Component {
 public:
  static constexpr float GroundTolerance = 0.01f;

  bool IsScript() const override { return false; }

  void Move(Vec3 delta);
  // Whether the last move ended on the ground.
  bool IsGrounded() const { return grounded_; }

 private:
  bool grounded_ = false;
};

}  // namespace Kelvox::Platform
