/*
 * Turns the present state of an action's controls into a value, a press or a release. An action
 * holds single bindings and four-button composites, and value reads keep the strongest candidate
 * among them. Nothing is cached: queries go to the devices through the map's input system. Input()
 * is the gate that makes a disabled map read as idle, and the pressed state is MaxActuation
 * measured against PressPoint.
 */
#include "platform/input/InputAction.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Error.h"
#include "platform/input/InputActionMap.h"

namespace Kelvox::Platform {

namespace {

// The engine's default press point for buttons and actuated values.
constexpr float PressPoint = 0.5f;

}  // namespace

InputAction::InputAction(InputActionMap& map, std::string name, InputActionType type)
    : map_(&map), name_(std::move(name)), type_(type) {}

void InputAction::AddBinding(std::string_view path) { bindings_.push_back(InputControl::Parse(path)); }

// All four paths are parsed before push_back runs, so an unknown one throws without leaving half a
// composite behind.
void InputAction::AddComposite2D(std::string_view up, std::string_view down, std::string_view left,
                                 std::string_view right) {
  composites_.push_back({{InputControl::Parse(up), InputControl::Parse(down), InputControl::Parse(left),
                          InputControl::Parse(right)}});
}

InputSystem* InputAction::Input() const { return map_->Enabled() ? &map_->Input() : nullptr; }

// Each part counts as 0 or 1, x is right minus left and y is up minus down. Opposite buttons
// cancel out; up with right gives (1, 1), normalized to about (0.71, 0.71).
Vec2 InputAction::Composite::Read(InputSystem& input) const {
  auto down = [&](int i) { return parts[static_cast<size_t>(i)].Actuation(input) >= PressPoint ? 1.0f : 0.0f; };
  return Vec2{down(3) - down(2), down(0) - down(1)}.Normalized();
}

template <>
float InputAction::ReadValue<float>() const {
  if (!composites_.empty()) throw Error(ErrorKind::InvalidOperation, "A 2D composite cannot be read as a float");
  // Read even while disabled, so a wrong type fails the same way in every state.
  const bool enabled = Input() != nullptr;
  float best = 0;
  for (const InputControl& control : bindings_) {
    const float value = control.ReadFloat(map_->Input());
    // Sizes are compared but the signed value is kept: of 0.5 and -0.8 the result is -0.8. On a
    // tie the binding added first wins.
    if (enabled && std::fabs(value) > std::fabs(best)) best = value;
  }
  return best;
}

// Bindings and composites compete by squared length, which orders them as length would without a
// square root. A button or axis binding makes ReadVec2 throw, also while the map is disabled.
template <>
Vec2 InputAction::ReadValue<Vec2>() const {
  const bool enabled = Input() != nullptr;
  InputSystem& devices = map_->Input();
  Vec2 best;
  auto consider = [&](Vec2 value) {
    if (enabled && value.SqrMagnitude() > best.SqrMagnitude()) best = value;
  };
  for (const InputControl& control : bindings_) consider(control.ReadVec2(devices));
  for (const Composite& composite : composites_) consider(composite.Read(devices));
  return best;
}

float InputAction::MaxActuation(InputSystem& input) const {
  float best = 0;
  for (const InputControl& control : bindings_) best = std::max(best, control.Actuation(input));
  for (const Composite& composite : composites_) best = std::max(best, composite.Read(input).Magnitude());
  return best;
}

bool InputAction::IsPressed() const {
  InputSystem* input = Input();
  return input != nullptr && MaxActuation(*input) >= PressPoint;
}

bool InputAction::WasPressedThisFrame() const {
  InputSystem* input = Input();
  if (input == nullptr) return false;
  const bool anyBinding = std::any_of(bindings_.begin(), bindings_.end(),
                                      [&](const InputControl& c) { return c.WasPressedThisFrame(*input); });
  // A press of one part counts only if the composite as a whole is pressed: pressing left while
  // right is held cancels to zero and is no press.
  const bool anyComposite = std::any_of(composites_.begin(), composites_.end(), [&](const Composite& c) {
    return std::any_of(c.parts.begin(), c.parts.end(), [&](const InputControl& p) { return p.WasPressedThisFrame(*input); });
  });
  return anyBinding || (anyComposite && IsPressed());
}

bool InputAction::WasReleasedThisFrame() const {
  InputSystem* input = Input();
  if (input == nullptr) return false;
  // A released binding is not enough while another still holds the action down, hence the
  // IsPressed() test.
  return std::any_of(bindings_.begin(), bindings_.end(),
                     [&](const InputControl& c) { return c.WasReleasedThisFrame(*input); }) &&
         !IsPressed();
}

}  // namespace Kelvox::Platform
