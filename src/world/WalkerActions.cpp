/*
 * Binds the walking controls to an input map and applies mouse look to a body and its view node.
 * The pitch is kept by the caller, which passes it in and stores the result.
 */
#include "world/WalkerActions.h"

#include <algorithm>

#include "platform/core/Quat.h"

namespace Kelvox::World {

using Platform::Quat;
using Platform::Vec3;

WalkerActions WalkerActions::AddTo(Platform::InputActionMap& map) {
  WalkerActions actions;
  actions.move = &map.AddValue("Move");
  map.AddComposite2D(*actions.move, "<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/a", "<Keyboard>/d");
  map.AddComposite2D(*actions.move, "<Keyboard>/upArrow", "<Keyboard>/downArrow", "<Keyboard>/leftArrow",
                     "<Keyboard>/rightArrow");
  actions.look = &map.AddPassThrough("Look", "<Mouse>/delta");
  actions.lookHeld = &map.AddButton("Hold to look", "<Mouse>/rightButton");
  actions.sprint = &map.AddButton("Sprint", "<Keyboard>/leftShift");
  actions.reset = &map.AddButton("Reset", "<Keyboard>/r");
  return actions;
}

float WalkerActions::Look(Platform::SceneObject& body, Platform::SceneObject* view, Platform::Vec2 turn,
                          float pitch) {
  // Multiplying from the left turns the body about the world's vertical axis, whatever its own
  // tilt.
  body.SetRotation(Quat::AngleAxis(turn.x * LookDegreesPerUnit, Vec3::Up()) * body.Rotation());
  // Moving up lowers the pitch: from 79, a turn.y of -20 would give 82 and is held at 80.
  pitch = std::clamp(pitch - turn.y * LookDegreesPerUnit, -PitchLimit, PitchLimit);
  if (view != nullptr) view->SetLocalRotation(Quat::AngleAxis(pitch, Vec3::Right()));
  return pitch;
}

}  // namespace Kelvox::World
