#pragma once
// The mouse device. Positions are screen pixels with the origin at the bottom left. A backend (or a test) calls
// MoveTo, SetButton and Scroll between frames; the changes show from the next frame on.

#include <array>
#include <cstddef>
#include <vector>

#include "platform/core/Vec2.h"

namespace Kelvox::Platform {

// In the engine's order, so a button's index is the UI's pointer button number (left 0, right 1, middle 2).
enum class MouseButton { Left, Right, Middle, Forward, Back };
inline constexpr size_t MouseButtonCount = 5;

// One change of the mouse in the order it happened: the UI replays these as pointer events.
struct MouseEvent {
  enum class Kind { Move, Button, Scroll };
  Kind kind = Kind::Move;
  Vec2 position{};  // where the mouse was after this change
  MouseButton button = MouseButton::Left;
  bool down = false;
  float scroll = 0;
};

class Mouse {
 public:
  Vec2 Position() const { return position_; }
  // The movement of this frame (the sum of its moves).
  Vec2 Delta() const { return delta_; }
  float ScrollY() const { return scrollY_; }
  bool IsPressed(MouseButton button) const { return Button(button).pressed; }
  // A press and a release between two frames still counts as pressed this frame.
  bool WasPressedThisFrame(MouseButton button) const { return Button(button).pressedThisFrame; }
  bool WasReleasedThisFrame(MouseButton button) const { return Button(button).releasedThisFrame; }
  // The bits of the held buttons, bit i for button i, as pointer events carry them.
  int PressedButtons() const;
  const std::vector<MouseEvent>& EventsThisFrame() const { return frameEvents_; }

  // Device side.
  void MoveTo(Vec2 screenPosition) { pending_.push_back({MouseEvent::Kind::Move, screenPosition, {}, false, 0}); }
  void SetButton(MouseButton button, bool down) { pending_.push_back({MouseEvent::Kind::Button, {}, button, down, 0}); }
  void Scroll(float y) { pending_.push_back({MouseEvent::Kind::Scroll, {}, {}, false, y}); }

  // Input system side.
  void BeginFrame();
  void Reset();

 private:
  struct ButtonState {
    bool pressed = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
  };
  const ButtonState& Button(MouseButton button) const { return buttons_[static_cast<size_t>(button)]; }
  void Apply(MouseEvent& event);

  Vec2 position_{};
  Vec2 delta_{};
  float scrollY_ = 0;
  std::array<ButtonState, MouseButtonCount> buttons_{};
  std::vector<MouseEvent> pending_{};
  std::vector<MouseEvent> frameEvents_{};
};

}  // namespace Kelvox::Platform
