#pragma once
// The UI's events. An event that propagates runs trickle-down handlers from the root to the target, then bubble-up
// handlers from the target back to the root; the others reach their target only.

#include <string>

#include "platform/core/Rect.h"
#include "platform/core/Vec2.h"
#include "platform/input/Key.h"

namespace Kelvox::Platform {

class Element;

enum class Phase { TrickleDown, BubbleUp };
enum class PointerKind { Mouse, Touch, Pen };
enum class PointerEventType { Down, Move, Up, Cancel };

struct EventBase {
  Element* target = nullptr;
  // The element whose handlers run now.
  Element* currentTarget = nullptr;

  // No further elements get the event; the current element's remaining handlers still run.
  void StopPropagation() { propagationStopped_ = true; }
  // Not even the current element's remaining handlers run.
  void StopImmediatePropagation() { propagationStopped_ = immediateStopped_ = true; }
  // The element's own reaction (a click from an up, a submit from Enter, text typed into a field) does not happen.
  void PreventDefault() { defaultPrevented_ = true; }
  bool IsPropagationStopped() const { return propagationStopped_; }
  bool IsImmediatePropagationStopped() const { return immediateStopped_; }
  bool IsDefaultPrevented() const { return defaultPrevented_; }

 private:
  bool propagationStopped_ = false;
  bool immediateStopped_ = false;
  bool defaultPrevented_ = false;
};

struct PointerEvent : EventBase {
  static constexpr bool Propagates = true;
  int pointerId = 0;  // 0 the mouse, else the touch id
  int button = 0;     // 0 primary, 1 secondary, 2 middle; -1 for moves
  int pressedButtons = 0;
  PointerKind kind = PointerKind::Mouse;
  Vec2 position{};       // panel coordinates
  Vec2 localPosition{};  // relative to the current target's world rectangle
  Vec2 deltaPosition{};
};

struct PointerDownEvent : PointerEvent {};
struct PointerMoveEvent : PointerEvent {};
struct PointerUpEvent : PointerEvent {};
struct PointerCancelEvent : PointerEvent {};
struct ClickEvent : PointerEvent {};
struct PointerEnterEvent : PointerEvent {
  static constexpr bool Propagates = false;
};
struct PointerLeaveEvent : PointerEvent {
  static constexpr bool Propagates = false;
};

struct PointerCaptureOutEvent : EventBase {
  static constexpr bool Propagates = false;
  int pointerId = 0;
};

struct WheelEvent : EventBase {
  static constexpr bool Propagates = true;
  Vec2 position{};
  Vec2 delta{};  // positive y scrolls the content down
};

struct KeyDownEvent : EventBase {
  static constexpr bool Propagates = true;
  Key key = Key::A;
};

// Text typed on the focused element (characters, not keys).
struct TextInputEvent : EventBase {
  static constexpr bool Propagates = true;
  std::string text{};
};

struct NavigationSubmitEvent : EventBase {
  static constexpr bool Propagates = true;
};

struct FocusEvent : EventBase {
  static constexpr bool Propagates = false;
};

struct BlurEvent : EventBase {
  static constexpr bool Propagates = false;
};

template <class T>
struct ChangeEvent : EventBase {
  static constexpr bool Propagates = true;
  T previousValue{};
  T newValue{};
};

struct GeometryChangedEvent : EventBase {
  static constexpr bool Propagates = false;
  Rect oldRect{};  // world rectangles
  Rect newRect{};
};

// Identifies an event type for handler lookup without RTTI.
template <class E>
struct EventKey {
  static inline const char id = 0;
};
template <class E>
const void* EventKeyOf() {
  return &EventKey<E>::id;
}

}  // namespace Kelvox::Platform
