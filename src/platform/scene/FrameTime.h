#pragma once
// Frame clocks derived from the runtime's monotonic clock: game time (scaled by TimeScale), unscaled time, and
// real time since the runtime started. Values change only when a frame begins.

#include <chrono>
#include <cstdint>

#include "platform/core/MonotonicClock.h"

namespace Kelvox::Platform {

class FrameTime {
 public:
  explicit FrameTime(const MonotonicClock& clock) : clock_(&clock), start_(clock.Now()) {}

  double Time() const { return time_; }
  double DeltaTime() const { return deltaTime_; }
  double UnscaledTime() const { return unscaledTime_; }
  double UnscaledDeltaTime() const { return unscaledDeltaTime_; }
  // Seconds of the monotonic clock since the runtime started; read live, not per frame.
  double Realtime() const { return std::chrono::duration<double>(clock_->Now() - start_).count(); }
  int64_t FrameCount() const { return frameCount_; }

  float TimeScale() const { return timeScale_; }
  // Error(Argument) for a negative or non-finite scale.
  void SetTimeScale(float scale);

  // Frame step 1: the frame lasted `seconds` of unscaled time.
  void BeginFrame(double seconds);

 private:
  const MonotonicClock* clock_;
  std::chrono::nanoseconds start_;
  double time_ = 0;
  double deltaTime_ = 0;
  double unscaledTime_ = 0;
  double unscaledDeltaTime_ = 0;
  int64_t frameCount_ = 0;
  float timeScale_ = 1;
};

}  // namespace Kelvox::Platform
