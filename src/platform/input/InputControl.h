#pragma once
// One control of a device that a binding path names ("<Keyboard>/w", "<Mouse>/scroll/y"), read against the input
// system's current devices.

#include <string_view>

#include "platform/core/Vec2.h"
#include "platform/input/Key.h"
#include "platform/input/Mouse.h"

namespace Kelvox::Platform {

class InputSystem;

enum class ControlValue { Button, Axis, Vector2 };

class InputControl {
 public:
  // Throws Error(Argument) for a path that names no control of ours.
  static InputControl Parse(std::string_view path);

  ControlValue Value() const { return value_; }
  // Zero, and not pressed, while the device is absent.
  float ReadFloat(InputSystem& input) const;
  Vec2 ReadVec2(InputSystem& input) const;
  // How far the control is pushed: 0 or 1 for buttons, the length for vectors.
  float Actuation(InputSystem& input) const;
  bool WasPressedThisFrame(InputSystem& input) const;
  bool WasReleasedThisFrame(InputSystem& input) const;

  enum class Source { Key, AnyKey, MouseButton, MousePosition, MouseDelta, MouseScroll };

 private:
  Vec2 ReadRaw(InputSystem& input) const;

  Source source_ = Source::Key;
  Key key_ = Key::A;
  MouseButton button_ = MouseButton::Left;
  int component_ = -1;  // -1 the whole vector, 0 its x, 1 its y
  ControlValue value_ = ControlValue::Button;
};

}  // namespace Kelvox::Platform
