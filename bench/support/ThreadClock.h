#pragma once
// The CPU time of the calling thread, for paired benchmarks of work that runs on one thread: time the machine's
// other programs take from the shared core does not count against either side of the pair.

#include <time.h>

#include <chrono>

namespace Kelvox::Bench {

inline std::chrono::nanoseconds ThreadCpuNow() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace Kelvox::Bench
