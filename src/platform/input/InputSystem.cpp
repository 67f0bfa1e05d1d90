/*
 * Keeps one keyboard, mouse and touchscreen object for the whole life of the service and tracks
 * the presence of the first two with flags, so removing a device hides it rather than destroying
 * it. BeginFrame passes the frame step on to the devices, which then turn their queued changes
 * into the state that callers read.
 */
#include "platform/input/InputSystem.h"

#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/Touchscreen.h"

namespace Kelvox::Platform {

InputSystem::InputSystem()
    : keyboard_(std::make_unique<Keyboard>()),
      mouse_(std::make_unique<Mouse>()),
      touchscreen_(std::make_unique<Touchscreen>()) {}

InputSystem::~InputSystem() = default;

Keyboard* InputSystem::CurrentKeyboard() { return keyboardPresent_ ? keyboard_.get() : nullptr; }
Mouse* InputSystem::CurrentMouse() { return mousePresent_ ? mouse_.get() : nullptr; }
Touchscreen& InputSystem::Touches() { return *touchscreen_; }

void InputSystem::AddDevice(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Keyboard:
      // Only an absent keyboard is reset, so adding one that is already present keeps its held
      // keys and queued changes.
      if (!keyboardPresent_) keyboard_->Reset();
      keyboardPresent_ = true;
      break;
    case DeviceKind::Mouse:
      if (!mousePresent_) mouse_->Reset();
      mousePresent_ = true;
      break;
    case DeviceKind::Touchscreen:
      touchscreen_->Add();
      break;
  }
}

void InputSystem::RemoveDevice(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Keyboard:
      keyboardPresent_ = false;
      keyboard_->Reset();
      break;
    case DeviceKind::Mouse:
      mousePresent_ = false;
      mouse_->Reset();
      break;
    case DeviceKind::Touchscreen:
      touchscreen_->Remove();
      break;
  }
}

void InputSystem::BeginFrame(double realtimeSeconds) {
  ++frameCount_;
  if (keyboardPresent_) keyboard_->BeginFrame();
  if (mousePresent_) mouse_->BeginFrame();
  // Runs even after the touchscreen is removed, because the cancellations queued by its removal
  // are applied here.
  touchscreen_->BeginFrame(realtimeSeconds);
}

}  // namespace Kelvox::Platform
