/*
 * Translates a binding path into a device control and reads that control from the keyboard or
 * mouse. Parse settles the source, the key or button and the kind of value once, so later reads
 * need no text. ReadRaw fetches every kind as a Vec2; ReadFloat, ReadVec2 and Actuation build on
 * it and differ in which kinds they accept. A device that is not present reads as zero and reports
 * no press or release.
 */
#include "platform/input/InputControl.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "platform/core/Error.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"

namespace Kelvox::Platform {

namespace {

// Changes A to Z only, whatever the locale, so that paths match the lower-case names regardless of
// how they are written.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

struct MouseControlName {
  std::string_view name;  // lower case
  InputControl::Source source;
  MouseButton button;
};

// The last three rows name a button only to fill the field; it is read for the MouseButton source
// alone.
constexpr MouseControlName MouseControls[] = {
    {"leftbutton", InputControl::Source::MouseButton, MouseButton::Left},
    {"rightbutton", InputControl::Source::MouseButton, MouseButton::Right},
    {"middlebutton", InputControl::Source::MouseButton, MouseButton::Middle},
    {"forwardbutton", InputControl::Source::MouseButton, MouseButton::Forward},
    {"backbutton", InputControl::Source::MouseButton, MouseButton::Back},
    {"position", InputControl::Source::MousePosition, MouseButton::Left},
    {"delta", InputControl::Source::MouseDelta, MouseButton::Left},
    {"scroll", InputControl::Source::MouseScroll, MouseButton::Left},
};

// Being noreturn, it lets Parse use the key after a failed lookup check and end without a return.
[[noreturn]] void Unknown(std::string_view path) {
  throw Error(ErrorKind::Argument, fmt::format("Unknown input binding path \"{}\"", path));
}

}  // namespace

InputControl InputControl::Parse(std::string_view path) {
  const size_t close = path.find('>');
  // The size test comes before path[close + 1] so that "<Mouse>" is refused without reading past
  // its end. "<Mouse>/" gets through here with an empty control name, which then matches no entry.
  if (path.empty() || path.front() != '<' || close == std::string_view::npos || close + 1 >= path.size() ||
      path[close + 1] != '/') {
    Unknown(path);
  }
  // For "<Mouse>/delta/x", `close` is 6, the device is "mouse" and the control is "delta/x".
  const std::string device = LowerAscii(path.substr(1, close - 1));
  const std::string control = LowerAscii(path.substr(close + 2));
  InputControl result;
  if (device == "keyboard") {
    if (control == "anykey") {
      result.source_ = Source::AnyKey;
      return result;
    }
    const auto key = KeyFromControlName(control);
    if (!key) Unknown(path);
    // Keyboard paths set neither value_ nor component_, so the defaults of the class decide how
    // they are read.
    result.key_ = *key;
    return result;
  }
  if (device != "mouse") Unknown(path);
  // Without a slash this is npos, and substr then takes the whole control name as the base.
  const size_t slash = control.find('/');
  const std::string_view base = std::string_view(control).substr(0, slash);
  for (const MouseControlName& entry : MouseControls) {
    if (entry.name != base) continue;
    result.source_ = entry.source;
    result.button_ = entry.button;
    const bool isVector = entry.source != Source::MouseButton;
    if (slash == std::string::npos) {
      result.value_ = isVector ? ControlValue::Vector2 : ControlValue::Button;
      return result;
    }
    const std::string_view component = std::string_view(control).substr(slash + 1);
    // Only vectors have components, so "leftButton/x" is refused. The rest of the path must be
    // exactly one letter: "delta/z" and "delta/x/y" fail as well.
    if (!isVector || (component != "x" && component != "y")) Unknown(path);
    result.component_ = component == "x" ? 0 : 1;
    result.value_ = ControlValue::Axis;
    return result;
  }
  Unknown(path);
}

// Keys and buttons give 0 or 1 in x with y at zero. A component such as "delta/x" still yields the
// full vector here; ReadFloat picks the part.
Vec2 InputControl::ReadRaw(InputSystem& input) const {
  if (source_ == Source::Key || source_ == Source::AnyKey) {
    const Keyboard* keyboard = input.CurrentKeyboard();
    if (keyboard == nullptr) return {};
    const bool down = source_ == Source::Key ? keyboard->IsPressed(key_) : keyboard->AnyKeyIsPressed();
    return {down ? 1.0f : 0.0f, 0};
  }
  const Mouse* mouse = input.CurrentMouse();
  if (mouse == nullptr) return {};
  switch (source_) {
    case Source::MouseButton:
      return {mouse->IsPressed(button_) ? 1.0f : 0.0f, 0};
    case Source::MousePosition:
      return mouse->Position();
    case Source::MouseDelta:
      return mouse->Delta();
    // Only MouseScroll is left at this point, since key sources returned above. The wheel fills y
    // alone, so "scroll/x" reads as zero.
    default:
      return {0, mouse->ScrollY()};
  }
}

float InputControl::ReadFloat(InputSystem& input) const {
  // Checked before any device is read, so a wrong type fails even when no mouse is present.
  if (value_ == ControlValue::Vector2) {
    throw Error(ErrorKind::InvalidOperation, "A 2D control cannot be read as a float");
  }
  const Vec2 raw = ReadRaw(input);
  return component_ == 1 ? raw.y : raw.x;
}

Vec2 InputControl::ReadVec2(InputSystem& input) const {
  if (value_ != ControlValue::Vector2) {
    throw Error(ErrorKind::InvalidOperation, "A button or axis control cannot be read as a 2D vector");
  }
  return ReadRaw(input);
}

// Gives a strength without direction, for comparing with a press point: an axis at -3 counts as 3,
// a vector (3, 4) as 5. Vectors are handled first because ReadFloat would throw for them.
float InputControl::Actuation(InputSystem& input) const {
  if (value_ == ControlValue::Vector2) return ReadRaw(input).Magnitude();
  return std::fabs(ReadFloat(input));
}

bool InputControl::WasPressedThisFrame(InputSystem& input) const {
  if (source_ == Source::Key || source_ == Source::AnyKey) {
    const Keyboard* keyboard = input.CurrentKeyboard();
    if (keyboard == nullptr) return false;
    return source_ == Source::Key ? keyboard->WasPressedThisFrame(key_) : keyboard->AnyKeyWasPressedThisFrame();
  }
  const Mouse* mouse = input.CurrentMouse();
  // Position, delta and scroll have no moment of being pressed, so they give false here however
  // far they move.
  return mouse != nullptr && source_ == Source::MouseButton && mouse->WasPressedThisFrame(button_);
}

bool InputControl::WasReleasedThisFrame(InputSystem& input) const {
  if (source_ == Source::Key) {
    const Keyboard* keyboard = input.CurrentKeyboard();
    return keyboard != nullptr && keyboard->WasReleasedThisFrame(key_);
  }
  const Mouse* mouse = input.CurrentMouse();
  return mouse != nullptr && source_ == Source::MouseButton && mouse->WasReleasedThisFrame(button_);
}

}  // namespace Kelvox::Platform
