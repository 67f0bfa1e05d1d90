/*
 * Turns a pointer's horizontal position into a value and reports changes as events. A press
 * captures the pointer, moves count only while that capture lasts, and release ends it. Dragging,
 * SetRange and direct calls go through SetValue, which clamps and stays silent when the result
 * equals the stored value.
 */
#pragma once
// A horizontal slider over [LowValue, HighValue]: Slider for floats, SliderInt for whole numbers. Values are
// clamped; a change raises ChangeEvent<T>. A primary press captures the pointer and drags the value along the
// element's width.

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "platform/ui/Element.h"

namespace Kelvox::Platform {

template <class T>
class BaseSlider : public Element {
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, int>, "sliders hold floats or ints");

 public:
  BaseSlider() : BaseSlider(std::string(), T{0}, T{10}) {}
  BaseSlider(std::string label, T low, T high) : label_(std::move(label)), low_(low), high_(high) {
    SetFocusable(true);
    hooks_ += On<PointerDownEvent>([this](PointerDownEvent& e) {
      if (e.button != 0) return;
      CapturePointer(e.pointerId);
      FollowPointer(e.position);
    });
    hooks_ += On<PointerMoveEvent>([this](PointerMoveEvent& e) {
      if (HasPointerCapture(e.pointerId)) FollowPointer(e.position);
    });
    hooks_ += On<PointerUpEvent>([this](PointerUpEvent& e) { ReleasePointer(e.pointerId); });
  }

  const std::string& LabelText() const { return label_; }
  void SetLabelText(std::string label) { label_ = std::move(label); }
  T LowValue() const { return low_; }
  T HighValue() const { return high_; }
  // The bounds may come in either order. Going from 0..10 to 0..5 with a value of 8 sends a change
  // from 8 to 5.
  void SetRange(T low, T high) {
    low_ = std::min(low, high);
    high_ = std::max(low, high);
    SetValue(value_);
  }
  T Value() const { return value_; }
  void SetValue(T value) {
    const T next = Clamp(value);
    if (next == value_) return;
    ChangeEvent<T> change;
    change.previousValue = value_;
    // Stored before sending, so a handler that reads Value sees the new one.
    change.newValue = value_ = next;
    Send(change);
  }
  void SetValueWithoutNotify(T value) { value_ = Clamp(value); }

 private:
  T Clamp(T value) const {
    if constexpr (std::is_same_v<T, float>) {
      // Comparisons with NaN are false, so std::clamp would return it.
      if (std::isnan(value)) return low_;
    }
    return std::clamp(value, low_, high_);
  }
  void FollowPointer(Vec2 panelPoint) {
    const Rect bound = WorldBound();
    if (bound.width <= 0) return;
    const float t = std::clamp((panelPoint.x - bound.x) / bound.width, 0.0f, 1.0f);
    // With a range of 0 to 10 and a width of 200, a press 50 from the left edge gives t 0.25 and
    // value 2.5, which SliderInt rounds to 3.
    const float value = static_cast<float>(low_) + t * static_cast<float>(high_ - low_);
    if constexpr (std::is_same_v<T, int>) {
      SetValue(static_cast<int>(std::lround(value)));
    } else {
      SetValue(value);
    }
  }

  std::string label_{};
  T low_;
  T high_;
  // Needs low_ declared above it, as members initialize in declaration order.
  T value_ = low_;
  Subscriptions hooks_;
};

using Slider = BaseSlider<float>;
using SliderInt = BaseSlider<int>;

}  // namespace Kelvox::Platform
