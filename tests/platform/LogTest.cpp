/*
 * Checks that a LogCapture gathers the lines logged during its lifetime, in order and from any
 * thread.
 */
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Kelvox::Platform {
namespace {

TEST(LogTest, CaptureRecordsLinesFromEveryThreadWhileAlive) {
  // The echo switch is static and outlasts the test, so it is turned back on below.
  Log::SetEchoToStderr(false);
  Log::Info("before the capture");
  std::vector<LogLine> lines;
  {
    const LogCapture capture;
    Log::Info("one");
    // Joining at once puts "two" ahead of "three" and fixes the expected order.
    std::thread([] { Log::Warning("two"); }).join();
    Log::Error("three");
    lines = capture.Lines();
    EXPECT_TRUE(capture.Contains("tw"));
    EXPECT_FALSE(capture.Contains("before"));
  }
  Log::SetEchoToStderr(true);
  EXPECT_EQ(lines, (std::vector<LogLine>{{LogLevel::Info, "one"}, {LogLevel::Warning, "two"}, {LogLevel::Error, "three"}}));
}

}  // namespace
}  // namespace Kelvox::Platform
