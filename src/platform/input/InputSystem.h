#pragma once
// The input service: owns the keyboard, mouse and touchscreen the Parts read, and turns the changes that device
// backends (or tests) queued between frames into this frame's state when the runtime begins a frame.

#include <cstdint>
#include <memory>

namespace Kelvox::Platform {

class Keyboard;
class Mouse;
class Touchscreen;

enum class DeviceKind { Keyboard, Mouse, Touchscreen };

class InputSystem {
 public:
  // A desktop starts with a keyboard, a mouse and a touchscreen (which simply reports no touches).
  InputSystem();
  ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // Null while the device is removed.
  Keyboard* CurrentKeyboard();
  Mouse* CurrentMouse();
  Touchscreen& Touches();

  // Re-adding a removed device gives a fresh one with nothing pressed. A removed device's object stays alive
  // (a pointer taken earlier does not dangle) but takes no part in frames.
  void AddDevice(DeviceKind kind);
  void RemoveDevice(DeviceKind kind);

  // Frame step 3: applies what was injected since the last frame and computes this frame's edges and touch phases.
  // Touch times are `realtimeSeconds`.
  void BeginFrame(double realtimeSeconds);
  int64_t FrameCount() const { return frameCount_; }

 private:
  std::unique_ptr<Keyboard> keyboard_{};
  std::unique_ptr<Mouse> mouse_{};
  std::unique_ptr<Touchscreen> touchscreen_{};
  bool keyboardPresent_ = true;
  bool mousePresent_ = true;
  int64_t frameCount_ = 0;
};

}  // namespace Kelvox::Platform
