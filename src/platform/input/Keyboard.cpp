/*
 * Replays the queued key events in order against the held-key set to find this frame's press and
 * release edges. Text events change no key state and are only kept in the frame's list.
 */
#include "platform/input/Keyboard.h"

#include <utility>

namespace Kelvox::Platform {

void Keyboard::BeginFrame() {
  pressedThisFrame_.reset();
  releasedThisFrame_.reset();
  frameEvents_.clear();
  // Swapping after the clear leaves pending_ empty and lets the two vectors trade their storage
  // from frame to frame.
  std::swap(frameEvents_, pending_);
  for (const KeyboardEvent& event : frameEvents_) {
    const size_t index = Index(event.key);
    if (event.kind == KeyboardEvent::Kind::Down) {
      // A held key repeating its press is not a new press.
      if (!pressed_.test(index)) pressedThisFrame_.set(index);
      pressed_.set(index);
    } else if (event.kind == KeyboardEvent::Kind::Up) {
      if (pressed_.test(index)) releasedThisFrame_.set(index);
      pressed_.reset(index);
    }
  }
}

void Keyboard::Reset() {
  pressed_.reset();
  pressedThisFrame_.reset();
  releasedThisFrame_.reset();
  pending_.clear();
  frameEvents_.clear();
}

}  // namespace Kelvox::Platform
