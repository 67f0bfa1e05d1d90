#include "platform/core/MonotonicClock.h"

#include <thread>

namespace Kelvox::Platform {

namespace {

class SteadyClock final : public MonotonicClock {
 public:
  std::chrono::nanoseconds Now() const override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
  }
};

}  // namespace

void MonotonicClock::SleepFor(std::chrono::nanoseconds duration) const { std::this_thread::sleep_for(duration); }

void ManualClock::SleepFor(std::chrono::nanoseconds duration) const {
  Advance(duration);
  // A real moment, so that a thread polling in a loop leaves room for the peers it waits for.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

const MonotonicClock& MonotonicClock::System() {
  static const SteadyClock clock;
  return clock;
}

}  // namespace Kelvox::Platform
