/*
 * Checks the flight of an experience orb towards its target: fixed steps of 1/60 s, arrival, the
 * ways it ends early, the seeded launch and the wobbling look with its trail. Each test adjusts
 * the Homing tuning if needed, launches orbs from the origin through Orb and advances time. A
 * shared counter records completions, which stand for arrivals only. Orbs remove themselves, so
 * tests that outlive one watch it through a Ref instead of the returned reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/render/TrailRenderer.h"
#include "platform/scene/Scene.h"
#include "world/OriginalExpFlight.h"
#include "world/EffectsFixture.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::Vec3;

class ExpFlightTest : public EffectsFixture {
 protected:
  // Straight at the target from the first step: full homing, no acceleration, 60 units a second (1 per step).
  static CombatFeedbackData::Flight Homing() {
    // Tuning lengths are in hundredths of a unit: a speed of 6000 is 60 units a second, a
    // BombRange of 10 is an arrival distance of 0.1, and a Range of 100000 is 1000 units. The
    // negative start time puts homing in force from the first step.
    CombatFeedbackData::Flight flight;
    flight.InitialVelocity = 6000;
    flight.HomingStartTime = -1;
    flight.HomingMaxAngle = 180;
    flight.BombRange = 10;
    flight.Range = 100000;
    flight.TailLength = 0.5f;
    flight.TailSize = 10;
    return flight;
  }
  static Platform::AssetRef<CombatFeedbackData> Data(const CombatFeedbackData::Flight& flight) {
    auto data = std::make_shared<CombatFeedbackData>();
    data->flight = flight;
    data->exp = Named("orb look");
    data->arrival = Named("burst");
    return Platform::AssetRef<CombatFeedbackData>(data);
  }

  Platform::SceneObject& Target(Vec3 position) {
    Platform::SceneObject& target = Scenes().CreateObject("Player");
    target.SetPosition(position);
    return target;
  }
  OriginalExpFlight& Orb(const CombatFeedbackData::Flight& flight, Platform::SceneObject& target, uint64_t seed = 1) {
    Platform::SceneObject& object = Scenes().CreateObject("Exp orb");
    auto& orb = object.AddComponent<OriginalExpFlight>();
    // The generator is a local that ends with this call, so the flight must draw its random values
    // during Initialize and not keep a reference.
    Platform::Random random(seed);
    orb.Initialize(Data(flight), target, Vec3::Zero(), random);
    // The subscriptions are held by the fixture, so arrivals are still counted after this function
    // returns, and the count runs on over all orbs of a test.
    subscriptions_.push_back(orb.Completed().Connect([this] { ++completed_; }));
    return orb;
  }
  Platform::SceneObject* Root(std::string_view name) { return Scenes().ActiveScene().FindRoot(name); }

  int completed_ = 0;
  std::vector<Platform::Subscription> subscriptions_;
};

TEST_F(ExpFlightTest, AFrameOfFortyMillisecondsRunsTwoStepsAndKeepsTheRestPending) {
  OriginalExpFlight& orb = Orb(Homing(), Target({0, 0, 100}));
  // 0.04 s holds two whole steps of 1/60 s, which move the orb 2 units. The remaining 0.04 - 2/60
  // = 1/150 s stays pending and adds 60/150 = 0.4 to the shown position only.
  runtime_->Step(0.04);
  EXPECT_NEAR(orb.Age(), 2.0 / 60, 1e-9);
  EXPECT_NEAR(orb.Pending(), 1.0 / 150, 1e-6);
  EXPECT_NEAR(orb.SimulatedPosition().z, 2, 1e-4);
  // Shown ahead of the last step by the pending time.
  EXPECT_NEAR(orb.Object().Position().z, 2 + 60.0 / 150, 1e-3);
}

TEST_F(ExpFlightTest, AnOrbThatWouldStepPastItsTargetStillArrivesOnceAndLeavesABurstForASecond) {
  // The steps end 0.5 before and 0.5 after the target, both outside the arrival distance of 0.1.
  Platform::SceneObject& target = Target({0, 0, 10.5f});
  OriginalExpFlight& orb = Orb(Homing(), target);
  Platform::Ref<Platform::SceneObject> object(orb.Object());
  // Eleven whole steps fit in this single frame. They would put the orb at z = 10 and then 11, so
  // an arrival test on step ends alone would miss the target at 10.5; the path between them has to
  // count.
  runtime_->Step(11.5 / 60);
  EXPECT_EQ(completed_, 1);
  EXPECT_FALSE(object);
  Platform::SceneObject* burst = Root("burst");
  ASSERT_NE(burst, nullptr);
  EXPECT_NEAR(burst->Position().z, 10.5, 1e-5);
  // The burst is still there after 30 frames and gone after 61, which brackets its lifetime.
  Frames(30);
  EXPECT_NE(Root("burst"), nullptr);
  Frames(31);
  EXPECT_EQ(Root("burst"), nullptr);
  EXPECT_EQ(completed_, 1);
}

TEST_F(ExpFlightTest, TheOrbEndsWithoutArrivingWhen) {
  struct Case {
    const char* name;
    float range;
    float initialVelocity;
    double secondsAlive;
    double secondsGone;
  };
  const Case cases[] = {
      // 1 unit of range at 1 unit a step: gone after the first step.
      {"its range runs out", 100, 6000, 0, 1.0 / 30},
      // Barely moving, never near: gone once 15 s have passed.
      {"it flies longer than 15 s", 100000, 1, 14.9, 15.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CombatFeedbackData::Flight flight = Homing();
    flight.Range = c.range;
    flight.InitialVelocity = c.initialVelocity;
    // Homing would begin long after either case has ended, so the orb keeps its launch direction.
    flight.HomingStartTime = 1000;
    OriginalExpFlight& orb = Orb(flight, Target({0, 0, 1000}));
    Platform::Ref<Platform::SceneObject> object(orb.Object());
    double elapsed = 0;
    // Runs in steps of 0.1 s up to secondsAlive; with 0 the loop is skipped. The step after it is
    // computed from elapsed, so the total reaches secondsGone even though adding 0.1 repeatedly is
    // not exact.
    while (elapsed + 0.1 <= c.secondsAlive) {
      runtime_->Step(0.1);
      elapsed += 0.1;
    }
    EXPECT_TRUE(object);
    runtime_->Step(c.secondsGone - elapsed);
    EXPECT_FALSE(object);
    EXPECT_EQ(completed_, 0);
  }
}

TEST_F(ExpFlightTest, AnOrbWhoseTargetIsGoneIsRemovedTheNextFrameWithoutCompleting) {
  Platform::SceneObject& target = Target({0, 0, 100});
  OriginalExpFlight& orb = Orb(Homing(), target);
  Platform::Ref<Platform::SceneObject> object(orb.Object());
  Frames(1);
  target.Destroy();
  Frames(1);
  // The orb outlasts the first frame after its target's destruction and is removed in the second.
  EXPECT_TRUE(object);
  Frames(1);
  EXPECT_FALSE(object);
  EXPECT_EQ(completed_, 0);
}

TEST_F(ExpFlightTest, TheLaunchFollowsTheSeedAndTheTuningsSpeed) {
  CombatFeedbackData::Flight flight = Homing();
  flight.HomingStartTime = 1000;
  flight.ConeAngle = 30;
  Platform::SceneObject& target = Target({0, 0, 100});
  // Velocities are read straight after launch, with no frame run, so they show the random
  // direction within the cone and the tuning's speed, 6000 / 100 = 60, before any steering.
  const Vec3 first = Orb(flight, target, 7).Velocity();
  const Vec3 again = Orb(flight, target, 7).Velocity();
  const Vec3 other = Orb(flight, target, 8).Velocity();
  EXPECT_EQ(first, again);
  EXPECT_GT((first - other).Magnitude(), 1e-3);
  EXPECT_NEAR(first.Magnitude(), 60, 1e-3);
}

TEST_F(ExpFlightTest, TheLookWobblesOnlyWithAUsablePeriodAndCarriesTheTrail) {
  struct Case {
    float period;
    bool wobbles;
  };
  const Case cases[] = {{0.5f, true}, {0, false}, {-1, false}, {std::numeric_limits<float>::infinity(), false},
                        {std::numeric_limits<float>::quiet_NaN(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    CombatFeedbackData::Flight flight = Homing();
    flight.Period = c.period;
    flight.Amplitude = 50;
    flight.angularVelocity = 90;
    OriginalExpFlight& orb = Orb(flight, Target({0, 0, 100}));
    // In 0.1 s the orb covers 6 of the 100 units, so it is still flying when its look is read.
    // That is also a fifth of the 0.5 s period, well away from its start.
    runtime_->Step(0.1);
    const Platform::SceneObject* look = orb.Visual();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->Name(), "orb look");
    const Vec3 offset = look->LocalPosition();
    // This check is needed besides the wobble comparison below: a NaN offset compares as not
    // greater than 1e-4 and would pass there as "no wobble".
    EXPECT_TRUE(std::isfinite(offset.x) && std::isfinite(offset.y) && std::isfinite(offset.z));
    EXPECT_TRUE(std::isfinite(orb.Object().Position().z));
    // An Amplitude of 50 limits the offset to 0.5 units.
    EXPECT_LE(offset.Magnitude(), 0.5f + 1e-5f);
    EXPECT_EQ(offset.Magnitude() > 1e-4f, c.wobbles);
    const auto* trail = look->GetComponent<Platform::TrailRenderer>();
    ASSERT_NE(trail, nullptr);
    EXPECT_FLOAT_EQ(trail->Time(), 0.5f);
    // The width is twice the TailSize in units: 2 × 10 / 100 = 0.2.
    EXPECT_FLOAT_EQ(trail->WidthMultiplier(), 0.2f);
    EXPECT_FALSE(trail->CastsShadows());
    EXPECT_EQ(trail->StartColor(), (Platform::Color{1, 0.9f, 0.1f, 0.28f}));
  }
}

}  // namespace
}  // namespace Kelvox::World::Testing
