#pragma once
// Milliseconds elapsed since the last restart, as a uint32 that wraps like the server's clock. Starts stopped (0).

#include <chrono>
#include <cstdint>

#include "platform/core/MonotonicClock.h"

namespace Kelvox::Platform {

class Stopwatch {
 public:
  explicit Stopwatch(const MonotonicClock& clock) : clock_(&clock) {}

  void Restart() {
    start_ = clock_->Now();
    running_ = true;
  }
  bool IsRunning() const { return running_; }
  uint32_t ElapsedMs() const {
    if (!running_) return 0;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_->Now() - start_);
    return static_cast<uint32_t>(static_cast<uint64_t>(elapsed.count()));
  }

 private:
  const MonotonicClock* clock_;
  std::chrono::nanoseconds start_{};
  bool running_ = false;
};

}  // namespace Kelvox::Platform
