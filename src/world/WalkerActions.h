#pragma once
// The walking controls every map walker binds alike: "Move" on WASD and the arrows, "Look" on the mouse's
// movement while "Hold to look" (the right button) is down, "Sprint" on left shift and "Reset" on R; and the
// free look they drive, which turns the body about the vertical axis and pitches the view node.

#include "platform/core/Vec2.h"
#include "platform/input/InputActionMap.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::World {

struct WalkerActions {
  static constexpr float LookDegreesPerUnit = 0.15f;
  static constexpr float PitchLimit = 80;

  Platform::InputAction* move = nullptr;
  Platform::InputAction* look = nullptr;
  Platform::InputAction* lookHeld = nullptr;
  Platform::InputAction* sprint = nullptr;
  Platform::InputAction* reset = nullptr;

  static WalkerActions AddTo(Platform::InputActionMap& map);

  // Turns `body` by turn.x and the pitch by −turn.y, 0.15 degrees a unit, the pitch held within ±80 and set on
  // the view node alone (when there is one); returns the new pitch.
  static float Look(Platform::SceneObject& body, Platform::SceneObject* view, Platform::Vec2 turn, float pitch);
};

}  // namespace Kelvox::World
