/*
 * Pins down the conventions that code using the math types relies on: the handedness and order of
 * rotations, how ties round, and which edges belong to a shape. Expected values are mostly worked
 * out by hand from axis directions and small boxes. Results that go through rotation arithmetic
 * are compared within a tolerance, and many of the others exactly.
 */
#include <gtest/gtest.h>

#include "platform/core/Bounds.h"
#include "platform/core/Quat.h"
#include "platform/core/Rect.h"
#include "platform/core/RoundHalfEven.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"

namespace Kelvox::Platform {
namespace {

constexpr float kTolerance = 1e-5f;

void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance);
  EXPECT_NEAR(actual.y, expected.y, kTolerance);
  EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

TEST(QuatTest, EulerTurnsLeftHandedWithYUpAndZForward) {
  struct Case {
    Vec3 degrees;
    Vec3 input;
    Vec3 expected;
  };
  const Case cases[] = {
      {{0, 90, 0}, Vec3::Forward(), Vec3::Right()},   // yaw right
      {{90, 0, 0}, Vec3::Forward(), Vec3::Down()},    // pitch down
      {{0, 0, 90}, Vec3::Right(), Vec3::Up()},        // roll
      {{0, 180, 0}, Vec3::Right(), Vec3::Left()},
  };
  for (const Case& c : cases) ExpectNear(Quat::Euler(c.degrees) * c.input, c.expected);
}

TEST(QuatTest, EulerAppliesZThenXThenY) {
  const Vec3 v{1, 2, 3};
  const Quat euler = Quat::Euler(30, 40, 50);
  // The innermost rotation acts first, so v is turned 50 about Z, then 30 about X, then 40 about
  // Y, although Euler takes its arguments as X, Y, Z.
  const Vec3 stepwise = Quat::AngleAxis(40, Vec3::Up()) *
                        (Quat::AngleAxis(30, Vec3::Right()) * (Quat::AngleAxis(50, Vec3::Forward()) * v));
  ExpectNear(euler * v, stepwise);
}

TEST(QuatTest, InProductsTheRightOperandActsFirst) {
  const Quat yaw = Quat::Euler(0, 90, 0);
  const Quat pitch = Quat::Euler(90, 0, 0);
  ExpectNear((yaw * pitch) * Vec3::Forward(), yaw * (pitch * Vec3::Forward()));
  // Pitch turns forward to down, which a yaw about the vertical leaves alone. In the other order
  // yaw turns forward to right, which is the pitch axis and so stays put.
  ExpectNear((yaw * pitch) * Vec3::Forward(), Vec3::Down());
  ExpectNear((pitch * yaw) * Vec3::Forward(), Vec3::Right());
}

TEST(QuatTest, EulerAnglesGiveTheRotationBack) {
  for (const Vec3 degrees : {Vec3{10, 20, 30}, Vec3{350, 5, 200}, Vec3{89, 45, 0}, Vec3{0, 270, 0}}) {
    const Quat q = Quat::Euler(degrees);
    // Different angles can describe one rotation, so the rotations are compared, not the numbers.
    // A pitch of 89 is close to 90, where yaw and roll become hard to separate.
    const Quat back = Quat::Euler(q.EulerAngles());
    EXPECT_LT(Quat::Angle(q, back), 0.01f) << degrees.x << " " << degrees.y << " " << degrees.z;
  }
  ExpectNear(Quat::Euler(10, 20, 30).EulerAngles(), {10, 20, 30});
}

TEST(QuatTest, LookRotationPointsForwardAlongTheDirection) {
  const Vec3 direction = Vec3{1, 1, 0}.Normalized();
  const Quat look = Quat::LookRotation(direction);
  ExpectNear(look * Vec3::Forward(), direction);
  // The right axis stays horizontal, so looking along a direction adds no roll.
  EXPECT_NEAR(Vec3::Dot(look * Vec3::Right(), Vec3::Up()), 0, kTolerance);
  // Looking straight up leaves no horizontal direction to derive the right axis from, and opposite
  // vectors, tested next, have no single axis to turn about. Both must still give a usable
  // rotation.
  ExpectNear(Quat::LookRotation(Vec3::Up()) * Vec3::Forward(), Vec3::Up());
  ExpectNear(Quat::FromToRotation(Vec3::Forward(), Vec3::Back()) * Vec3::Forward(), Vec3::Back());
  EXPECT_NEAR(Quat::Angle(Quat::Identity(), Quat::Euler(0, 90, 0)), 90, 1e-3);
  ExpectNear(Quat::Slerp(Quat::Identity(), Quat::Euler(0, 90, 0), 0.5f) * Vec3::Forward(),
             Quat::Euler(0, 45, 0) * Vec3::Forward());
}

TEST(RoundHalfEvenTest, TiesGoToTheEvenNeighbour) {
  struct Case {
    double input;
    double expected;
  };
  for (const Case& c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{3.5, 4}, Case{-0.5, 0}, Case{-1.5, -2},
                        Case{-2.5, -2}, Case{2.4999, 2}, Case{2.5001, 3}, Case{59.94, 60}, Case{-7, -7}}) {
    // For -0.5 a result of negative zero passes as well, since it compares equal to 0.
    EXPECT_EQ(RoundHalfEven(c.input), c.expected) << c.input;
    EXPECT_EQ(RoundHalfEven(static_cast<float>(c.input)), static_cast<float>(c.expected)) << c.input;
  }
}

TEST(RectTest, ContainsTheMinimumEdgesButNotTheMaximumOnes) {
  // The values are x, y, width and height, so the rectangle spans 10 to 40 across and 20 to 60
  // down. That puts {40, 30} and {20, 60} on the excluded edges, and a rectangle starting at x =
  // 40 touches without overlapping.
  const Rect r{10, 20, 30, 40};
  EXPECT_TRUE(r.Contains({10, 20}));
  EXPECT_FALSE(r.Contains({40, 30}));
  EXPECT_FALSE(r.Contains({20, 60}));
  EXPECT_TRUE(r.Contains({39.9f, 59.9f}));
  EXPECT_TRUE(r.Overlaps({39, 59, 5, 5}));
  EXPECT_FALSE(r.Overlaps({40, 20, 5, 5}));
  EXPECT_EQ(Rect::MinMax(1, 2, 4, 6), (Rect{1, 2, 3, 4}));
}

TEST(BoundsTest, EncapsulatesAndFindsTheClosestPoint) {
  // The second vector holds half sizes, so this box runs from -1 to 1 on each axis, and taking in
  // x = 3 stretches only that side.
  Bounds b{{0, 0, 0}, {1, 1, 1}};
  b.Encapsulate(Vec3{3, 0, 0});
  ExpectNear(b.Min(), {-1, -1, -1});
  ExpectNear(b.Max(), {3, 1, 1});
  EXPECT_TRUE(b.Contains({3, 1, 1}));
  // Each axis is clamped on its own: 5 becomes 3, 0 stays, and -4 becomes -1.
  ExpectNear(b.ClosestPoint({5, 0, -4}), {3, 0, -1});
  EXPECT_FLOAT_EQ(b.SqrDistance({5, 0, 0}), 4);
  // This box starts at x = 3, exactly where b ends. Touching counts as intersecting here, unlike
  // for Rect; the next box starts at 4.5 and misses.
  EXPECT_TRUE(b.Intersects(Bounds{{4, 0, 0}, {1, 1, 1}}));
  EXPECT_FALSE(b.Intersects(Bounds{{5.5f, 0, 0}, {1, 1, 1}}));
}

TEST(VectorTest, NormalizingATinyVectorGivesZero) {
  EXPECT_EQ((Vec3{0, 1e-7f, 0}.Normalized()), Vec3::Zero());
  EXPECT_EQ((Vec2{3, 4}.Normalized()), (Vec2{0.6f, 0.8f}));
  EXPECT_EQ(Vec3::Cross(Vec3::Right(), Vec3::Up()), Vec3::Forward());
}

}  // namespace
}  // namespace Kelvox::Platform
