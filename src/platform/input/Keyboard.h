#pragma once
// The keyboard device. A backend (or a test) calls Press, Release and Type between frames; the changes show from
// the next frame on, when the input system begins it.

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/Key.h"

namespace Kelvox::Platform {

// One change of the keyboard in the order it happened: the UI replays these as key and text events.
struct KeyboardEvent {
  enum class Kind { Down, Up, Text };
  Kind kind = Kind::Down;
  Key key = Key::A;
  std::string text{};
};

class Keyboard {
 public:
  bool IsPressed(Key key) const { return pressed_.test(Index(key)); }
  // A press and a release between two frames still counts as pressed this frame.
  bool WasPressedThisFrame(Key key) const { return pressedThisFrame_.test(Index(key)); }
  bool WasReleasedThisFrame(Key key) const { return releasedThisFrame_.test(Index(key)); }
  bool AnyKeyWasPressedThisFrame() const { return pressedThisFrame_.any(); }
  bool AnyKeyIsPressed() const { return pressed_.any(); }
  // This frame's changes, in order.
  const std::vector<KeyboardEvent>& EventsThisFrame() const { return frameEvents_; }

  // Device side.
  void Press(Key key) { pending_.push_back({KeyboardEvent::Kind::Down, key, {}}); }
  void Release(Key key) { pending_.push_back({KeyboardEvent::Kind::Up, key, {}}); }
  // Text the keyboard produced (the characters, not the keys), for focused text fields.
  void Type(std::string_view text) { pending_.push_back({KeyboardEvent::Kind::Text, Key::A, std::string(text)}); }

  // Input system side.
  void BeginFrame();
  void Reset();

 private:
  static size_t Index(Key key) { return static_cast<size_t>(key); }

  std::bitset<KeyCount> pressed_{};
  std::bitset<KeyCount> pressedThisFrame_{};
  std::bitset<KeyCount> releasedThisFrame_{};
  std::vector<KeyboardEvent> pending_{};
  std::vector<KeyboardEvent> frameEvents_{};
};

}  // namespace Kelvox::Platform
