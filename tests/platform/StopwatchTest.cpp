/*
 * Checks Stopwatch and Deadline against a ManualClock, which the tests move by hand, so readings
 * are exact and nothing sleeps. Both objects are built on the clock first and must see its later
 * advances.
 */
#include "platform/core/Stopwatch.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/MonotonicClock.h"

namespace Kelvox::Platform {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(StopwatchTest, ReadsZeroUntilStarted) {
  ManualClock clock;
  const Stopwatch stopwatch(clock);
  clock.Advance(milliseconds(500));
  EXPECT_FALSE(stopwatch.IsRunning());
  EXPECT_EQ(stopwatch.ElapsedMs(), 0U);
}

TEST(StopwatchTest, CountsWholeMillisecondsSinceTheLastRestart) {
  ManualClock clock;
  Stopwatch stopwatch(clock);
  stopwatch.Restart();
  EXPECT_TRUE(stopwatch.IsRunning());
  EXPECT_EQ(stopwatch.ElapsedMs(), 0U);
  // 1999 microseconds is one whole millisecond and a rest; the rest is dropped, not rounded up.
  clock.Advance(microseconds(1999));
  EXPECT_EQ(stopwatch.ElapsedMs(), 1U);
  stopwatch.Restart();
  clock.Advance(milliseconds(250));
  EXPECT_EQ(stopwatch.ElapsedMs(), 250U);
}

TEST(StopwatchTest, WrapsAsUint32) {
  ManualClock clock;
  Stopwatch stopwatch(clock);
  stopwatch.Restart();
  clock.Advance(milliseconds(0xFFFFFFFFLL));
  EXPECT_EQ(stopwatch.ElapsedMs(), 0xFFFFFFFFU);
  // The total is now 0xFFFFFFFF + 8 = 2^32 + 7 milliseconds, of which the low 32 bits are 7.
  clock.Advance(milliseconds(8));
  EXPECT_EQ(stopwatch.ElapsedMs(), 7U);
}

TEST(DeadlineTest, ExpiresWhenTheClockReachesIt) {
  ManualClock clock;
  const Deadline deadline(clock, milliseconds(100));
  clock.Advance(milliseconds(99));
  EXPECT_FALSE(deadline.Expired());
  EXPECT_EQ(deadline.Remaining(), milliseconds(1));
  // The limit itself counts as expired: at exactly 100 ms nothing remains.
  clock.Advance(milliseconds(1));
  EXPECT_TRUE(deadline.Expired());
}

}  // namespace
}  // namespace Kelvox::Platform
