#pragma once
// The touch layout's animated bar: wraps an existing fill element in a well with a trail behind it. The fill
// eases towards each new value; after a loss the trail keeps the old level for a moment and then drains, so the
// player sees what was lost. A new maximum (or an immediate set) jumps both at once. A settled gauge writes no
// style. Times are the runtime's unscaled frame times; main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scene/Ref.h"
#include "platform/ui/Element.h"

namespace Kelvox::Platform {
class FrameTime;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class MobileGauge {
 public:
  static constexpr std::string_view WellClass = "touch-gauge-well";
  static constexpr std::string_view TrailClass = "touch-gauge-trail";
  static constexpr std::string_view FillClass = "touch-gauge-fill";
  static constexpr double FillSeconds = 0.065;
  static constexpr double TrailSeconds = 0.16;
  static constexpr double HoldSeconds = 0.18;
  static constexpr float Snap = 0.0001f;

  // Moves `fill` into a new well at its place, behind a new trail named `name`. Needs a running runtime. A fill
  // without a parent is drawn as it stands, with neither well nor trail.
  MobileGauge(Platform::Element& fill, std::string name);
  // Disposes.
  ~MobileGauge();
  MobileGauge(const MobileGauge&) = delete;
  MobileGauge& operator=(const MobileGauge&) = delete;

  // value / max clamped to 0..1; 0 when max <= 0.
  static float Ratio(int64_t value, int64_t max);

  void Set(int64_t value, int64_t max, bool immediate);
  // Once per frame.
  void Tick();
  // Puts the fill back at the well's place and removes the well; safe to call twice.
  void Dispose();

  float Displayed() const { return displayed_; }
  float Trailing() const { return trailing_; }
  float Target() const { return target_; }
  double HoldUntil() const { return holdUntil_; }
  int64_t Maximum() const { return maximum_; }
  Platform::Element* Fill() const { return fill_.Get(); }
  Platform::Element* Trail() const { return trail_.Get(); }
  Platform::Element* Well() const { return well_.Get(); }

 private:
  void Draw();

  Platform::Ref<Platform::Element> fill_{};
  Platform::Ref<Platform::Element> trail_{};
  Platform::Ref<Platform::Element> well_{};
  const Platform::FrameTime* time_ = nullptr;
  float displayed_ = 0;
  float trailing_ = 0;
  float target_ = 0;
  double holdUntil_ = 0;
  int64_t maximum_ = 0;
};

}  // namespace Kelvox::Network
