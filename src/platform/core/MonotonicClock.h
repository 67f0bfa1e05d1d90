#pragma once
// Monotonic time that every deadline and timer reads: the steady clock in the product, a manual one in tests.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace Kelvox::Platform {

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual std::chrono::nanoseconds Now() const = 0;
  // Waits `duration` of this clock's time (a pause between polls or retries).
  virtual void SleepFor(std::chrono::nanoseconds duration) const;
  // The process's steady clock.
  static const MonotonicClock& System();
};

// A clock that moves only when told to. Thread-safe: a test may advance it while another thread waits on it.
class ManualClock final : public MonotonicClock {
 public:
  explicit ManualClock(std::chrono::nanoseconds start = std::chrono::hours(1)) : now_(start.count()) {}
  std::chrono::nanoseconds Now() const override { return std::chrono::nanoseconds(now_.load()); }
  void Advance(std::chrono::nanoseconds by) const { now_ += by.count(); }
  // Moves the clock on by `duration` at once, so a pause or retry costs no real time beyond a short yield.
  void SleepFor(std::chrono::nanoseconds duration) const override;

 private:
  mutable std::atomic<int64_t> now_;
};

// A deadline on a clock: Expired() once the clock has reached it.
class Deadline {
 public:
  Deadline(const MonotonicClock& clock, std::chrono::milliseconds after) : clock_(&clock), at_(clock.Now() + after) {}
  bool Expired() const { return clock_->Now() >= at_; }
  std::chrono::nanoseconds Remaining() const { return at_ - clock_->Now(); }

 private:
  const MonotonicClock* clock_;
  std::chrono::nanoseconds at_;
};

}  // namespace Kelvox::Platform
