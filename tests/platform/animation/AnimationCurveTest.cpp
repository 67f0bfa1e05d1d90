#include <gtest/gtest.h>

#include <limits>

#include "platform/animation/AnimationCurve.h"

namespace Kelvox::Platform::Testing {
namespace {

TEST(AnimationCurveTest, HermiteBetweenKeysWithTheirTangents) {
  // A span of 2 from 0 to 1: h00, h10, h01 and h11 at s = 0.5 are 0.5, 0.125, 0.5 and -0.125.
  const AnimationCurve curve({{0, 0, 0, 1}, {2, 1, 3, 0}});
  // 0.5 × 0 + 0.125 × 2 × 1 + 0.5 × 1 − 0.125 × 2 × 3.
  EXPECT_NEAR(curve.Evaluate(1), 0.0f, 1e-6);
  const AnimationCurve flat({{0, 0, 0, 0}, {1, 1, 0, 0}});
  EXPECT_NEAR(flat.Evaluate(0.5f), 0.5f, 1e-6);
  EXPECT_NEAR(flat.Evaluate(0.25f), 0.15625f, 1e-6);  // 3s² − 2s³ at s = 0.25
  const AnimationCurve line({{0, 0, 2, 2}, {1, 2, 2, 2}});
  EXPECT_NEAR(line.Evaluate(0.3f), 0.6f, 1e-6);
}

TEST(AnimationCurveTest, ClampedAtBothEndsAndDefinedForAnyTime) {
  const AnimationCurve curve({{1, 5, 10, 10}, {0.5f, 2, 10, 10}, {3, 7, 10, 10}});  // keys given out of order
  EXPECT_FLOAT_EQ(curve.Evaluate(-100), 2);
  EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 2);
  EXPECT_FLOAT_EQ(curve.Evaluate(1), 5);
  EXPECT_FLOAT_EQ(curve.Evaluate(3), 7);
  EXPECT_FLOAT_EQ(curve.Evaluate(std::numeric_limits<float>::infinity()), 7);
  EXPECT_FLOAT_EQ(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()), 2);
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(1), 0);
  EXPECT_FLOAT_EQ(AnimationCurve::Constant(0.25f).Evaluate(9), 0.25f);
  // Two keys at one time: the later one holds from there.
  const AnimationCurve step({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 4, 0, 0}, {2, 4, 0, 0}});
  EXPECT_FLOAT_EQ(step.Evaluate(1.5f), 4);
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
