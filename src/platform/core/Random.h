#pragma once
// A seeded, reproducible pseudo-random source for jitter, shuffles and tests. Not for secrets: see SecureRandom.

#include <cstdint>
#include <random>

namespace Kelvox::Platform {

class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}

  uint64_t NextInt() { return engine_(); }
  // A value in [min, max], both included. The mapping is ours, so a seed gives the same values everywhere.
  int64_t Range(int64_t min, int64_t max) {
    if (max <= min) return min;
    const uint64_t span = static_cast<uint64_t>(max) - static_cast<uint64_t>(min) + 1;
    if (span == 0) return static_cast<int64_t>(engine_());
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t draw = engine_();
    while (draw >= limit) draw = engine_();
    return static_cast<int64_t>(static_cast<uint64_t>(min) + draw % span);
  }
  double NextDouble() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace Kelvox::Platform
