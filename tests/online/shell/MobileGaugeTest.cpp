/*
 * Checks the health gauge that wraps an existing fill element in a well together with a trail
 * behind it. A test sets a level and then steps frames; Set decides the target and the hold, while
 * Tick moves the fill and the trail and writes their widths. A loss eases the fill at once and
 * keeps the trail back for a while, whereas a new maximum or an immediate set jumps both. The well
 * exists until disposal, which returns the fill to its old place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "online/shell/HudFixture.h"
#include "online/shell/MobileGauge.h"

namespace Kelvox::Network {
namespace {

using Platform::Element;
using Platform::PickingMode;

// At 64 frames a second the hold of 0.18 s ends between frame 11, at 0.171875 s, and frame 12, at
// 0.1875 s.
constexpr double Dt = 1.0 / 64;

class MobileGaugeTest : public Testing::HudFixture {
 protected:
  MobileGaugeTest() { Build(true); }

  MobileGauge& MakeGauge() {
    // The old gauge is destroyed before the new one is built, because both wrap the same fill.
    // Assigning alone would construct the new gauge while the old one still held the element.
    gauge.reset();
    gauge = std::make_unique<MobileGauge>(Named("player-hp-fill"), "touch-hp-trail");
    return *gauge;
  }
  // One frame, then the gauge's tick, as the panels run it late in the frame.
  void Frame() {
    Frames(1, Dt);
    gauge->Tick();
  }

  std::unique_ptr<MobileGauge> gauge;
};

TEST_F(MobileGaugeTest, WrapsTheFillInAWellAtItsPlaceAndDisposePutsItBack) {
  MobileGauge& made = MakeGauge();
  Element* well = made.Well();
  ASSERT_NE(well, nullptr);
  // The well has no name, so it appears as an empty string exactly where the fill used to be.
  EXPECT_EQ(ChildNames("player-hp-bar"), (std::vector<std::string>{"hp-before", "", "hp-after"}));
  EXPECT_EQ(Named("player-hp-bar").Children()[1], well);
  EXPECT_TRUE(well->HasClass(MobileGauge::WellClass));
  EXPECT_EQ(well->Picking(), PickingMode::Ignore);
  ASSERT_EQ(well->ChildCount(), 2u);
  Element& trail = *well->Children()[0];
  EXPECT_EQ(trail.Name(), "touch-hp-trail");
  EXPECT_TRUE(trail.HasClass(MobileGauge::TrailClass));
  EXPECT_EQ(trail.Picking(), PickingMode::Ignore);
  EXPECT_EQ(well->Children()[1], &Named("player-hp-fill")) << "the fill is drawn over the trail";
  EXPECT_TRUE(Named("player-hp-fill").HasClass(MobileGauge::FillClass));

  made.Dispose();
  EXPECT_EQ(ChildNames("player-hp-bar"), (std::vector<std::string>{"hp-before", "player-hp-fill", "hp-after"}));
  EXPECT_EQ(made.Well(), nullptr);
  EXPECT_EQ(made.Trail(), nullptr);
  // A second disposal and then the destructor must leave the restored order alone.
  made.Dispose();
  gauge.reset();
  EXPECT_EQ(ChildNames("player-hp-bar"), (std::vector<std::string>{"hp-before", "player-hp-fill", "hp-after"}));
}

// The fill eases with a time constant of 0.065 s; the trail holds 0.18 s, then drains with 0.16 s, never below the
// fill; each lands exactly on the target once within 1e-4 of it, and a settled gauge writes no style.
TEST_F(MobileGaugeTest, AfterALossTheTrailHoldsThenDrainsWhileTheFillEases) {
  MobileGauge& made = MakeGauge();
  // The first set brings a new maximum and so jumps straight to full. Only the next one, with the
  // same maximum, counts as a loss that eases.
  made.Set(100, 100, false);
  Frame();
  const double lostAt = Now();
  made.Set(40, 100, false);
  EXPECT_DOUBLE_EQ(made.HoldUntil(), lostAt + MobileGauge::HoldSeconds);
  // Setting a level moves nothing by itself; both bars stay at 1 until the next tick.
  EXPECT_FLOAT_EQ(made.Displayed(), 1);
  EXPECT_FLOAT_EQ(made.Trailing(), 1);

  bool fillLanded = false;
  bool trailLanded = false;
  int drainingFrames = 0;
  // The 160 frames cover 2.5 s. Closing a gap of 0.6 to within 1e-4 takes about 8.7 time
  // constants, so the fill lands near frame 37 and the trail near frame 101, leaving plenty of
  // settled frames.
  for (int frame = 1; frame <= 160; ++frame) {
    Frame();
    const double elapsed = Now() - lostAt;
    const float fill = made.Displayed();
    const float trail = made.Trailing();
    ASSERT_GE(trail, fill) << "frame " << frame;
    EXPECT_FLOAT_EQ(WidthPercent(*made.Fill()), fill * 100);
    EXPECT_FLOAT_EQ(WidthPercent(*made.Trail()), trail * 100);

    // The exact comparison is intended, since landing assigns the target itself. The flag still
    // holds the previous frame's result here, so a fill that had landed and moved away fails.
    if (fill != 0.4f) {
      ASSERT_FALSE(fillLanded) << "the fill left its target";
      EXPECT_GT(std::abs(fill - 0.4f), MobileGauge::Snap) << "frame " << frame << " did not snap";
      EXPECT_NEAR(fill, 0.4 + 0.6 * std::exp(-elapsed / MobileGauge::FillSeconds), 1e-5) << "frame " << frame;
    }
    fillLanded = fill == 0.4f;

    if (elapsed < MobileGauge::HoldSeconds) {
      EXPECT_EQ(trail, 1.0f) << "held at frame " << frame;
      continue;
    }
    // The drain is counted in whole frames from the first one past the hold. Frame 12 is only
    // 0.0075 s past the end of the hold and still drains for a full 1/64 s.
    ++drainingFrames;
    if (trail != 0.4f) {
      ASSERT_FALSE(trailLanded);
      EXPECT_GT(std::abs(trail - 0.4f), MobileGauge::Snap) << "frame " << frame << " did not snap";
      EXPECT_NEAR(trail, 0.4 + 0.6 * std::exp(-drainingFrames * Dt / MobileGauge::TrailSeconds), 1e-5)
          << "frame " << frame;
    }
    trailLanded = trail == 0.4f;
  }
  EXPECT_TRUE(fillLanded);
  EXPECT_TRUE(trailLanded);

  // The marker width stands for a write that did not happen: a settled gauge that still wrote
  // would replace it with 40 percent.
  made.Fill()->InlineStyle().width = Platform::Length::Px(-1);
  Frame();
  EXPECT_EQ(made.Fill()->InlineStyle().width, Platform::Length::Px(-1)) << "a settled gauge wrote its style";
}

TEST_F(MobileGaugeTest, ARiseTakesTheTrailAlongWithTheFill) {
  MobileGauge& made = MakeGauge();
  made.Set(80, 100, false);
  made.Set(20, 100, false);
  // Five frames are 0.078 s, well inside the hold, so the trail is still at 0.8 while the fill has
  // dropped to about 0.38.
  for (int i = 0; i < 5; ++i) Frame();
  const float hit = made.Displayed();
  EXPECT_EQ(made.Trailing(), 0.8f) << "still held";
  made.Set(100, 100, false);
  Frame();
  EXPECT_GT(made.Displayed(), hit);
  EXPECT_LT(made.Displayed(), 1.0f);
  // The new level of 1 is above the trail, so the hold is given up and the trail goes to the fill,
  // at about 0.51 after this frame, even though that is lower than where it stood.
  EXPECT_EQ(made.Trailing(), made.Displayed()) << "a level at or above the trail is no loss to show";
}

TEST_F(MobileGaugeTest, NewMaximumOrImmediateJumpsEverythingAtOnce) {
  struct Case {
    const char* name;
    int64_t value;
    int64_t max;
    bool immediate;
    float ratio;
  };
  // The ratio is the value over the maximum kept between 0 and 1, so 300 of 200 gives 1 and -20 of
  // 200 gives 0. A maximum of zero or less gives 0 without dividing.
  const Case cases[] = {
      {"new maximum, lower", 30, 200, false, 0.15f}, {"new maximum, higher", 90, 120, false, 0.75f},
      {"immediate loss", 10, 100, true, 0.1f},      {"maximum zero", 50, 0, false, 0},
      {"maximum negative", 50, -3, false, 0},       {"above the maximum", 300, 200, false, 1},
      {"below zero", -20, 200, false, 0},
  };
  for (const Case& c : cases) {
    MobileGauge& made = MakeGauge();
    made.Set(70, 100, false);
    // The loss from 70 to 60 starts a hold first. Without it, the zero hold time expected below
    // would not show that the jump clears a running hold.
    made.Set(60, 100, false);
    made.Set(c.value, c.max, c.immediate);
    // The maximum is kept as given, even when it is zero or negative.
    EXPECT_EQ(made.Maximum(), c.max) << c.name;
    EXPECT_FLOAT_EQ(made.Displayed(), c.ratio) << c.name;
    EXPECT_FLOAT_EQ(made.Trailing(), c.ratio) << c.name;
    EXPECT_FLOAT_EQ(made.Target(), c.ratio) << c.name;
    EXPECT_EQ(made.HoldUntil(), 0) << c.name;
    EXPECT_FLOAT_EQ(WidthPercent(*made.Fill()), c.ratio * 100) << c.name;
  }
}

}  // namespace
}  // namespace Kelvox::Network
