/*
 * Checks the experience row of the HUD in its two layouts: four clipped quarters with a percentage
 * on desktop, and an animated gauge with plain amounts on touch. A test builds the HUD first, then
 * the panel on its root, and feeds it a maximum and a current amount as world events. Results are
 * read back from the element tree by name, so the element names are part of what is tested. On
 * touch, the gauge moves only as frames pass and Tick runs.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "online/shell/HudFixture.h"
#include "online/shell/OnlineExperience.h"
#include "platform/ui/Image.h"

namespace Kelvox::Network {
namespace {

using Platform::Label;
using Platform::Length;

constexpr uint32_t OwnVid = 9;

class OnlineExperienceTest : public Testing::HudFixture {
 protected:
  OnlineExperience& Make(bool mobile) {
    Build(mobile);
    experience = std::make_unique<OnlineExperience>(Root(), mobile);
    return *experience;
  }
  // The maximum goes first, so the current amount is received with its own maximum already in
  // place.
  void Feed(int64_t current, int64_t maximum) {
    experience->Receive(Amount(WorldKind::NextExperience, maximum), OwnVid);
    experience->Receive(Amount(WorldKind::Experience, current, OwnVid), OwnVid);
  }
  // A height that is unset or not in pixels comes back as -1, so an empty quarter has to carry an
  // explicit 0 to pass.
  std::vector<float> ClipHeights() {
    std::vector<float> heights;
    for (int i = 0; i < 4; ++i) {
      const auto height = Named(fmt::format("player-exp-quarter-{}", i)).InlineStyle().height;
      heights.push_back(height && height->unit == Length::Unit::Px ? height->value : -1);
    }
    return heights;
  }
  std::string Number() { return Named<Label>("player-exp-number").Text(); }

  // As a member of the derived fixture it is destroyed before the base fixture, whose elements it
  // works on.
  std::unique_ptr<OnlineExperience> experience;
};

// 3,000,000 of 10,000,000 is 0.3, or 1.2 of the four quarters: the first is full at 19 px, the
// second gets 0.2 * 19 = 3.8 px, and the others stay at 0. Both rounds feed the same amounts to
// one panel, so only the language can explain the swapped separators.
TEST_F(OnlineExperienceTest, DesktopQuartersFillFromTheBottomWithThePercentInTheCulture) {
  struct Case {
    const char* language;
    const char* number;
    const char* tooltip;
  };
  const Case cases[] = {{"en", "30.00%", "Experiență: 30.00%\n3,000,000 / 10,000,000"},
                        {"ro", "30,00%", "Experiență: 30,00%\n3.000.000 / 10.000.000"}};
  Make(false);
  for (const Case& c : cases) {
    UseLanguage(c.language);
    Feed(3'000'000, 10'000'000);
    const auto heights = ClipHeights();
    EXPECT_FLOAT_EQ(heights[0], 19) << c.language;
    EXPECT_NEAR(heights[1], 3.8, 1e-4) << c.language;
    EXPECT_FLOAT_EQ(heights[2], 0) << c.language;
    EXPECT_FLOAT_EQ(heights[3], 0) << c.language;
    EXPECT_EQ(Number(), c.number);
    EXPECT_EQ(Named("player-exp-row").Tooltip(), c.tooltip);
  }
  // 105 percent would overfill the last quarter without the clamp.
  Feed(10'500'000, 10'000'000);
  EXPECT_EQ(ClipHeights(), (std::vector<float>{19, 19, 19, 19})) << "clamped to a full bar";
}

TEST_F(OnlineExperienceTest, DesktopRowEndsTheHealthElement) {
  Build(false);
  // Counted after Build and before the panel is made, so only the panel's own warnings show up.
  // Four images yield just two.
  const size_t before = Warnings();
  experience = std::make_unique<OnlineExperience>(Root(), false);
  EXPECT_EQ(Warnings(), before + 2) << "each missing texture once";
  EXPECT_EQ(Named("player-health").Children().back()->Name(), "player-exp-row");
  EXPECT_EQ(ChildNames("player-exp-row"), (std::vector<std::string>{"player-exp-gauge", "player-exp-number"}));
  const auto& row = Named("player-exp-row");
  // The row carries the tooltip, so it takes the pointer, while the gauge on top of it lets the
  // pointer through.
  EXPECT_EQ(row.Picking(), Platform::PickingMode::Position);
  EXPECT_EQ(row.InlineStyle().flexDirection, Platform::FlexDirection::Row);
  EXPECT_EQ(row.InlineStyle().alignItems, Platform::Align::Center);
  const auto& gauge = Named("player-exp-gauge");
  EXPECT_EQ(gauge.Picking(), Platform::PickingMode::Ignore);
  EXPECT_EQ(gauge.InlineStyle().width, Length::Px(105));
  EXPECT_EQ(gauge.InlineStyle().height, Length::Px(37));
  for (int i = 0; i < 4; ++i) {
    const auto& clip = Named(fmt::format("player-exp-quarter-{}", i));
    // The quarters start at 5, 30, 55 and 80 px. They are anchored at the bottom and hide their
    // overflow, so a growing height uncovers the image upwards.
    EXPECT_EQ(clip.InlineStyle().left, Length::Px(5.0f + 25.0f * static_cast<float>(i)));
    EXPECT_EQ(clip.InlineStyle().bottom, Length::Px(9));
    EXPECT_EQ(clip.InlineStyle().overflow, Platform::Overflow::Hidden);
    ASSERT_EQ(clip.ChildCount(), 1u);
    EXPECT_NE(dynamic_cast<const Platform::Image*>(clip.Children()[0]), nullptr);
  }
  EXPECT_EQ(Named("player-exp-number").InlineStyle().fontSize, 12);
  EXPECT_EQ(Number(), "") << "no maximum yet";
}

TEST_F(OnlineExperienceTest, TouchRowSitsBeforeThePortraitAndAnimates) {
  Make(true);
  EXPECT_EQ(ChildNames("player-health")[0], "player-exp-row");
  EXPECT_EQ(ChildNames("player-health")[1], "portrait");
  ASSERT_NE(experience->Gauge(), nullptr);
  EXPECT_EQ(experience->MobileFill()->Parent(), experience->Gauge()->Well());
  EXPECT_EQ(experience->Gauge()->Trail()->Name(), "touch-exp-trail");

  Feed(800, 1000);
  EXPECT_EQ(Number(), "800 / 1000");
  experience->Receive(Amount(WorldKind::Experience, 900, OwnVid), OwnVid);
  // Read after the new amount but before any time passes. A gauge that jumped on Receive would
  // already be at its end and could not rise in the next 1/64 s.
  const float before = experience->Gauge()->Displayed();
  Frames(1, 1.0 / 64);
  experience->Tick();
  EXPECT_GT(experience->Gauge()->Displayed(), before);
  EXPECT_EQ(Named("player-exp-row").Tooltip(), "Experiență: 90.00%\n900 / 1,000");
}

TEST_F(OnlineExperienceTest, OtherActorsAndOtherKindsAreIgnoredAndNoMaximumShowsNothing) {
  Make(false);
  Feed(50, 100);
  experience->Receive(Amount(WorldKind::Experience, 99, 7), OwnVid);
  experience->Receive(Amount(WorldKind::Gold, 99), OwnVid);
  EXPECT_EQ(experience->Current(), 50);
  EXPECT_EQ(Number(), "50.00%");

  // A maximum of zero must not be divided by; the quarters go to 0 and the text is emptied,
  // replacing the earlier 50.00%.
  Feed(50, 0);
  EXPECT_EQ(ClipHeights(), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(Number(), "");
}

TEST_F(OnlineExperienceTest, DisposeRemovesTheRow) {
  Make(true);
  experience->Dispose();
  EXPECT_EQ(ChildNames("player-health"), (std::vector<std::string>{"portrait", "player-hp-bar", "player-hp-number"}));
  // A second Dispose and a late Tick have to do nothing; the test passes if neither crashes.
  experience->Dispose();
  experience->Tick();
}

}  // namespace
}  // namespace Kelvox::Network
