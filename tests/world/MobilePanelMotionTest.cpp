/*
 * Checks how a panel is shown and hidden with a timed fade, and how a small counter badge is
 * filled. Under an ancestor with the class "mobile-mode", Set records a state on the element,
 * changes its look at once and leaves one delayed step to finish the job. Elsewhere it only
 * switches the display. The tests move time forward in single frames and compare the whole look of
 * the window before and after each step. That recorded state answers IsOpen, and the last motion
 * test shows what happens where there is none.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiDocument.h"
#include "world/MobilePanelMotion.h"
#include "world/QuickBadge.h"

namespace Kelvox::World {
namespace {

using Platform::Display;
using Platform::Element;
using Platform::PickingMode;
using Platform::Vec3;

class MobilePanelMotionTest : public Platform::Testing::RuntimeFixture {
 protected:
  // The window sits two levels below the element with the class, so finding it takes a walk up the
  // ancestors. The desktop root lacks the class and serves as the counterexample.
  MobilePanelMotionTest() {
    Start();
    Frames(1);
    auto& document = Get<Platform::SceneManager>().CreateObject("Document").AddComponent<Platform::UiDocument>();
    mobile_ = &document.Root().Add<Element>("mobile-root");
    mobile_->AddClass("mobile-mode");
    desktop_ = &document.Root().Add<Element>("desktop-root");
    window_ = &mobile_->Add<Element>("touch-safe").Add<Element>("window");
  }

  // Everything the motion touches on the window, in one comparable record.
  struct Look {
    Display display = Display::Flex;
    std::optional<float> opacity{};
    std::optional<Vec3> scale{};
    PickingMode picking = PickingMode::Position;
    bool enabled = true;
    bool animating = false;
    // Comparing all six fields at once makes a test fail on a side effect it did not name.
    bool operator==(const Look&) const = default;
  };
  // A display that was never set counts as Flex, but opacity and scale stay optional, so "never
  // written" remains different from an explicit 1.
  Look Now() const {
    const auto& style = window_->InlineStyle();
    return {style.display.value_or(Display::Flex),   style.opacity, style.scale, window_->Picking(), window_->Enabled(),
            window_->HasClass("mobile-panel-motion")};
  }
  // All the time passes in one frame: Ms(155) is a single step of 0.155 s, so several delays can
  // fall due together.
  void Ms(double milliseconds) { Frames(1, milliseconds / 1000); }

  static constexpr Vec3 Rest{1, 1, 1};
  static constexpr Vec3 Recessed{0.96f, 0.96f, 1};
  // Hiding and Hidden differ in more than the display: input is blocked during the fade, then
  // picking and the enabled flag come back once the element is gone. Opacity and scale stay at
  // their faded values, which is why Appearing differs from Hidden in the display alone.
  static constexpr Look Hiding{Display::Flex, 0.0f, Recessed, PickingMode::Ignore, false, true};
  static constexpr Look Hidden{Display::None, 0.0f, Recessed, PickingMode::Position, true, true};
  static constexpr Look Appearing{Display::Flex, 0.0f, Recessed, PickingMode::Position, true, true};
  static constexpr Look Visible{Display::Flex, 1.0f, Rest, PickingMode::Position, true, true};

  Element* mobile_ = nullptr;
  Element* desktop_ = nullptr;
  Element* window_ = nullptr;
};

TEST_F(MobilePanelMotionTest, HidingTakesNoTouchesThenRestoresPickingAfter155Ms) {
  MobilePanelMotion::Set(window_, false);
  EXPECT_EQ(Now(), Hiding);
  EXPECT_FALSE(MobilePanelMotion::IsOpen(window_)) << "the recorded state answers at once";
  Ms(150);
  EXPECT_EQ(Now(), Hiding);
  // 150 + 5 gives exactly 155 ms, so the step must run when its time is reached, not one frame
  // later.
  Ms(5);
  EXPECT_EQ(Now(), Hidden);
}

TEST_F(MobilePanelMotionTest, ShowingDisplaysAtOnceAndSettlesAfter20Ms) {
  // The immediate form leaves no pending hide behind, so only the show's own delay is measured
  // below.
  MobilePanelMotion::Set(window_, false, true);
  MobilePanelMotion::Set(window_, true);
  EXPECT_EQ(Now(), Appearing);
  EXPECT_TRUE(MobilePanelMotion::IsOpen(window_));
  Ms(19);
  EXPECT_EQ(Now(), Appearing);
  Ms(1);
  EXPECT_EQ(Now(), Visible);
}

TEST_F(MobilePanelMotionTest, ReversingCancelsThePendingStep) {
  MobilePanelMotion::Set(window_, false, true);
  MobilePanelMotion::Set(window_, true);
  Ms(10);
  MobilePanelMotion::Set(window_, false);
  // Now 25 ms have passed since the show began, beyond its 20 ms, but only 15 ms since the hide.
  // Another 140 ms complete the hide's 155, counted from its own start.
  Ms(15);
  EXPECT_EQ(Now(), Hiding) << "the show's 20 ms step must not bring the window back";
  Ms(140);
  EXPECT_EQ(Now(), Hidden);

  MobilePanelMotion::Set(window_, true, true);
  MobilePanelMotion::Set(window_, false);
  Ms(100);
  MobilePanelMotion::Set(window_, true);
  // The cancelled hide would have fallen due 55 ms into this wait, and the show's own step after
  // 20 ms. Both lie inside the one frame, so a surviving hide step would show up.
  Ms(200);
  EXPECT_EQ(Now(), Visible) << "the hide's 155 ms step must not take the display away";
}

TEST_F(MobilePanelMotionTest, ARepeatedCallDoesNothingAndAnImmediateOneReappliesTheFinalLook) {
  MobilePanelMotion::Set(window_, false, true);
  MobilePanelMotion::Set(window_, true);
  Ms(20);
  ASSERT_EQ(Now(), Visible);
  // A value the motion never writes serves as a marker: it survives the repeated call and is
  // overwritten by the immediate one.
  window_->InlineStyle().opacity = 0.5f;
  MobilePanelMotion::Set(window_, true);
  Ms(50);
  EXPECT_EQ(window_->InlineStyle().opacity, 0.5f);

  MobilePanelMotion::Set(window_, true, true);
  // An immediate call also takes the motion class off, hence the false at the end. Hiding this way
  // changes the display only and leaves opacity 1 and the resting scale.
  EXPECT_EQ(Now(), (Look{Display::Flex, 1.0f, Rest, PickingMode::Position, true, false}));
  MobilePanelMotion::Set(window_, false, true);
  EXPECT_EQ(Now(), (Look{Display::None, 1.0f, Rest, PickingMode::Position, true, false}));
}

TEST_F(MobilePanelMotionTest, RecordedPickingAndEnabledFlagAreNeverRefreshed) {
  window_->SetPicking(PickingMode::Ignore);
  // This first call records Ignore and enabled. The two later changes are not picked up, so the
  // end of the hide puts the old values back: picking returns to Ignore and the window is enabled
  // again.
  MobilePanelMotion::Set(window_, true);
  window_->SetPicking(PickingMode::Position);
  window_->SetEnabled(false);
  MobilePanelMotion::Set(window_, false);
  Ms(155);
  EXPECT_EQ(window_->Picking(), PickingMode::Ignore);
  EXPECT_TRUE(window_->Enabled());
}

TEST_F(MobilePanelMotionTest, TheStateDiesWithItsElement) {
  Element& parent = *window_->Parent();
  Element* doomed = &parent.Add<Element>("doomed");
  // Both flags are set away from their defaults, so that anything carried over to the next element
  // would be visible there.
  doomed->SetPicking(PickingMode::Ignore);
  doomed->SetEnabled(false);
  MobilePanelMotion::Set(doomed, false);
  doomed->RemoveFromHierarchy();
  Ms(200);  // the pending step of the destroyed element must not run

  Element& fresh = parent.Add<Element>("fresh");
  MobilePanelMotion::Set(&fresh, false);
  Ms(155);
  EXPECT_EQ(fresh.Picking(), PickingMode::Position) << "a new element starts from its own flags";
  EXPECT_TRUE(fresh.Enabled());
  EXPECT_FALSE(fresh.Displayed());
}

TEST_F(MobilePanelMotionTest, OnTheDesktopOnlyTheDisplaySwitches) {
  Element& panel = desktop_->Add<Element>("panel");
  MobilePanelMotion::Set(&panel, false);
  EXPECT_FALSE(panel.Displayed());
  EXPECT_FALSE(MobilePanelMotion::IsOpen(&panel));
  EXPECT_EQ(panel.InlineStyle().opacity, std::nullopt);
  EXPECT_EQ(panel.Picking(), PickingMode::Position);
  EXPECT_EQ(panel.FindSideData<MobilePanelMotion::State>(), nullptr);
  // The display is changed behind the motion's back. With a recorded state IsOpen would keep its
  // old answer; here it follows the style.
  panel.InlineStyle().display = Display::Flex;
  EXPECT_TRUE(MobilePanelMotion::IsOpen(&panel)) << "without a state the display answers";

  // The root itself does not count as an ancestor carrying the class.
  MobilePanelMotion::Set(mobile_, false);
  EXPECT_EQ(mobile_->FindSideData<MobilePanelMotion::State>(), nullptr);
  // A null element is accepted by both functions: Set does nothing and IsOpen answers false.
  MobilePanelMotion::Set(nullptr, true);
  EXPECT_FALSE(MobilePanelMotion::IsOpen(nullptr));
}

TEST_F(MobilePanelMotionTest, QuickBadgeCountsUpTo99) {
  // The last argument picks the colour, red for false and green for true. A new badge starts
  // hidden and ignores picking, so it does not take touches from what lies beneath it.
  Platform::Label* red = QuickBadge::Create(desktop_, "mail-badge", false);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->Parent(), desktop_);
  EXPECT_EQ(red->Name(), "mail-badge");
  EXPECT_EQ(red->Picking(), PickingMode::Ignore);
  EXPECT_FALSE(red->Displayed());
  const auto& style = red->InlineStyle();
  EXPECT_EQ(style.position, Platform::Position::Absolute);
  EXPECT_EQ(style.backgroundColor, (Platform::Color{0.46f, 0.14f, 0.10f, 1}));
  EXPECT_EQ(style.borderRadius.bottomLeft, 10.0f);
  EXPECT_EQ(QuickBadge::Create(desktop_, "gift-badge", true)->InlineStyle().backgroundColor,
            (Platform::Color{0.13f, 0.36f, 0.23f, 1}));

  struct Case {
    int32_t count;
    const char* text;
    bool shown;
  };
  // The cap starts above 99: 99 is written as it is, 100 and 5000 both become "99+". Zero and
  // negative counts hide the badge, but the text is still updated.
  for (const Case& c : {Case{1, "1", true}, Case{99, "99", true}, Case{100, "99+", true}, Case{5000, "99+", true},
                        Case{0, "0", false}, Case{-3, "-3", false}}) {
    QuickBadge::Set(red, c.count);
    EXPECT_EQ(red->Text(), c.text) << c.count;
    EXPECT_EQ(red->Displayed(), c.shown) << c.count;
  }
  EXPECT_EQ(QuickBadge::Create(nullptr, "none", true), nullptr);
  QuickBadge::Set(nullptr, 5);
}

}  // namespace
}  // namespace Kelvox::World
