/*
 * Checks that Random repeats its sequence for a given seed, draws from ranges that include both
 * ends, and gives doubles from 0 up to but not including 1. Fixed seeds keep the outcome the same
 * from run to run, even for the checks that rely on many draws.
 */
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

namespace Kelvox::Platform {
namespace {

TEST(RandomTest, SameSeedGivesTheSameSequence) {
  Random first(42);
  Random second(42);
  Random other(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const uint64_t value = first.NextInt();
    EXPECT_EQ(value, second.NextInt());
    // Once a difference is found the short circuit stops drawing from other, whose later values no
    // longer matter.
    differs = differs || value != other.NextInt();
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(Random(7).Range(-1000, 1000), Random(7).Range(-1000, 1000));
}

TEST(RandomTest, RangeStaysWithinItsBoundsAndReachesThem) {
  constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
  constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();
  struct Case {
    int64_t min = 0;
    int64_t max = 0;
    bool everyValue = false;
  };
  // The widest row spans 2^64 values, a count that does not fit in 64 bits. Only rows narrow
  // enough for 2000 draws to reach each value set everyValue.
  const std::vector<Case> cases{
      {-3, 3, true}, {0, 1, true}, {5, 5, true}, {kHighest - 1, kHighest, true}, {kLowest, kLowest + 2, true},
      {kLowest, kHighest, false}, {-1000000, 1000000, false},
  };
  Random random(2024);
  for (const Case& c : cases) {
    std::set<int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
      const int64_t value = random.Range(c.min, c.max);
      ASSERT_GE(value, c.min);
      ASSERT_LE(value, c.max);
      seen.insert(value);
    }
    if (c.everyValue) {
      // For -3..3 this expects 7 distinct values. The subtraction must stay behind the flag, since
      // it would overflow for the widest row.
      EXPECT_EQ(seen.size(), static_cast<size_t>(c.max - c.min + 1)) << c.min << ".." << c.max;
    }
  }
}

TEST(RandomTest, InvertedRangeGivesItsMinimum) { EXPECT_EQ(Random(1).Range(9, 2), 9); }

TEST(RandomTest, NextDoubleIsInTheUnitInterval) {
  Random random(5);
  for (int i = 0; i < 1000; ++i) {
    const double value = random.NextDouble();
    ASSERT_GE(value, 0.0);
    ASSERT_LT(value, 1.0);
  }
}

}  // namespace
}  // namespace Kelvox::Platform
