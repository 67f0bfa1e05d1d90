/*
 * Folds the moves, button changes and scrolls queued since the last frame into one position,
 * summed movement and scroll, and press and release edges per button. Events are applied in order,
 * and each is then stamped with the pointer position at that moment.
 */
#include "platform/input/Mouse.h"

#include <utility>

namespace Kelvox::Platform {

int Mouse::PressedButtons() const {
  int bits = 0;
  for (size_t i = 0; i < MouseButtonCount; ++i) {
    // Left and middle held give 1 | 4 = 5.
    if (buttons_[i].pressed) bits |= 1 << i;
  }
  return bits;
}

void Mouse::BeginFrame() {
  delta_ = {};
  scrollY_ = 0;
  for (ButtonState& button : buttons_) button.pressedThisFrame = button.releasedThisFrame = false;
  frameEvents_.clear();
  std::swap(frameEvents_, pending_);
  for (MouseEvent& event : frameEvents_) Apply(event);
}

void Mouse::Apply(MouseEvent& event) {
  switch (event.kind) {
    case MouseEvent::Kind::Move:
      delta_ += event.position - position_;
      position_ = event.position;
      break;
    case MouseEvent::Kind::Button: {
      ButtonState& state = buttons_[static_cast<size_t>(event.button)];
      if (event.down && !state.pressed) state.pressedThisFrame = true;
      if (!event.down && state.pressed) state.releasedThisFrame = true;
      state.pressed = event.down;
      break;
    }
    case MouseEvent::Kind::Scroll:
      scrollY_ += event.scroll;
      break;
  }
  // Button and scroll events are queued without a position, so they take the one left by the moves
  // before them.
  event.position = position_;
}

void Mouse::Reset() {
  *this = Mouse();
}

}  // namespace Kelvox::Platform
