/*
 * Feeds touches and mouse input to the touch controls and checks the Frame they report: movement,
 * attack, tap, orbit and zoom. A finger takes its role where it goes down, on the stick, on the
 * attack button or in the world, and keeps it until it lifts, vanishes or the controls become
 * inactive. Down, MoveTouch and Up just queue a change; Next plays a frame and reads the result,
 * so the place of each Next decides which changes the controls see together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "world/TouchFixture.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::MouseButton;

class MobileControlsReadTest : public TouchFixture {
 protected:
  // Frames outside the world are empty, so these tests start inside it.
  void SetUp() override { BuildInWorld(); }

  Element& Knob() { return Named("touch-stick-knob"); }
  std::optional<Vec2> KnobOffset() { return Knob().InlineStyle().translate; }
  bool StickHeld() { return Knob().HasClass(MobileControls::StickHeldClass); }
  bool AttackShownPressed() { return Named(MobileControls::AttackName).HasClass(MobileControls::PressedClass); }
  // A touch that goes down on `at`, waits `seconds` and ends, moved to `end` in the end's frame.
  Frame TouchAndLift(Vec2 at, Vec2 end, double seconds) {
    const int32_t id = Down(at);
    Next();
    MoveTouch(id, end);
    Up(id);
    return Next(seconds);
  }
};

::testing::AssertionResult Near(Vec2 actual, Vec2 expected) {
  // Written as "within the tolerance", so a NaN, which fails each comparison, counts as not near.
  if (std::abs(actual.x - expected.x) <= 1e-4f && std::abs(actual.y - expected.y) <= 1e-4f) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                       << expected.y << ")";
}

TEST_F(MobileControlsReadTest, StickHasADeadZoneAndReachesFullStrengthAtTheRim) {
  struct Case {
    const char* what;
    Vec2 offset;  // from the stick's centre, panel units
    Vec2 move;
    Vec2 knob;
  };
  // The first 0.14 of the radius gives no movement, and the remaining 0.86 is stretched to run
  // from 0 to 1. At the rim that is (1 - 0.14) / 0.86 = 1, and just past the dead zone it starts
  // near 0 instead of jumping to 0.14.
  const float strength = (20.0f / StickRadius - 0.14f) / 0.86f;
  // Offsets use panel units with y downward while the movement's y points up, hence the changed
  // sign. The knob follows the finger even inside the dead zone, where the movement is still 0,
  // and stops at the rim. The diagonal is cut to length 1 as a whole, so each part is the square
  // root of 0.5 and not 1.
  const std::vector<Case> cases{
      {"inside the dead zone", {10, 0}, {0, 0}, {10, 0}},
      {"just past it", {0, 20}, {0, -strength}, {0, 20}},
      {"up at the rim is forward", {0, -StickRadius}, {0, 1}, {0, -StickRadius}},
      {"beyond the rim is clamped", {90, 0}, {1, 0}, {StickRadius, 0}},
      {"diagonal",
       {-70, -70},
       {-std::sqrt(0.5f), std::sqrt(0.5f)},
       {-StickRadius * std::sqrt(0.5f), -StickRadius * std::sqrt(0.5f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t id = Down(StickCentre + c.offset);
    const Frame down = Next();
    EXPECT_TRUE(Near(down.Move, c.move));
    ASSERT_TRUE(KnobOffset().has_value());
    EXPECT_TRUE(Near(*KnobOffset(), c.knob));
    EXPECT_TRUE(StickHeld());
    EXPECT_EQ(down.Tap, std::nullopt);
    EXPECT_EQ(down.Orbit, Vec2{});
    Up(id);
    EXPECT_EQ(Next().Move, Vec2{});
    EXPECT_EQ(KnobOffset(), Vec2{}) << "release recentres the knob";
    EXPECT_FALSE(StickHeld());
  }
}

TEST_F(MobileControlsReadTest, AStickTouchFollowsTheFingerAndNeverTapsOrOrbits) {
  // A touch on the exact centre moves nothing yet but already takes the stick.
  const int32_t id = Down(StickCentre);
  EXPECT_EQ(Next().Move, Vec2{});
  MoveTouch(id, StickCentre + Vec2{StickRadius, 0});
  EXPECT_EQ(Next().Move, (Vec2{1, 0}));
  MoveTouch(id, StickCentre + Vec2{400, 0});  // far outside the stick: still its finger
  const Frame moved = Next();
  EXPECT_EQ(moved.Move, (Vec2{1, 0}));
  EXPECT_EQ(moved.Orbit, Vec2{});
  Up(id);
  const Frame lifted = Next();
  EXPECT_EQ(lifted.Move, Vec2{});
  EXPECT_EQ(lifted.Tap, std::nullopt);

  // A stick that loses its width while held leaves the movement as it was instead of dividing by zero.
  for (float width : {0.0f, std::nanf("")}) {
    const int32_t held = Down(StickCentre + Vec2{0, -StickRadius});
    EXPECT_EQ(Next().Move, (Vec2{0, 1}));
    Named(MobileControls::StickName).SetLayout({StickRect.x, StickRect.y, width, StickRect.height});
    // With a usable width this would turn the movement to (1, 0); the old (0, 1) must stay.
    MoveTouch(held, StickCentre + Vec2{StickRadius, 0});
    EXPECT_EQ(Next().Move, (Vec2{0, 1})) << width;
    Up(held);
    EXPECT_EQ(Next().Move, Vec2{}) << width;
    // Restores the rectangle, which the next round needs for its touch to land on the stick.
    Named(MobileControls::StickName).SetLayout(StickRect);
  }
}

TEST_F(MobileControlsReadTest, AttackIsPressedOnceThenHeldUntilLifted) {
  const int32_t id = Down(AttackRect.Center());
  const Frame pressed = Next();
  EXPECT_TRUE(pressed.AttackPressed);
  EXPECT_TRUE(pressed.AttackHeld);
  EXPECT_TRUE(AttackShownPressed());
  const Frame held = Next();
  EXPECT_FALSE(held.AttackPressed);
  EXPECT_TRUE(held.AttackHeld);

  // A second finger on the held button is no second press, and it is not a world finger either.
  const int32_t other = Down(AttackRect.Center() + Vec2{5, 5});
  EXPECT_FALSE(Next().AttackPressed);
  Up(other);
  const Frame otherUp = Next();
  EXPECT_TRUE(otherUp.AttackHeld);
  EXPECT_EQ(otherUp.Tap, std::nullopt);

  Up(id);
  EXPECT_FALSE(Next().AttackHeld);
  EXPECT_FALSE(AttackShownPressed());
}

TEST_F(MobileControlsReadTest, AShortStillTouchIsATapAtItsScreenPosition) {
  struct Case {
    const char* what;
    Vec2 end;
    double seconds;
    bool tap;
  };
  // The limits lie between 12 and 13 units and between 0.3 and 0.4 seconds. The last two rows each
  // break one limit while keeping the other, so both are shown to count on their own.
  const std::vector<Case> cases{
      {"still and quick", World, 0.1, true},
      {"12 units away", World + Vec2{12, 0}, 0.3, true},
      {"too slow", World, 0.4, false},
      {"13 units away", World + Vec2{0, 13}, 0.1, false},
  };
  for (const Case& c : cases) {
    const Frame frame = TouchAndLift(World, c.end, c.seconds);
    EXPECT_EQ(frame.Tap.has_value(), c.tap) << c.what;
    // Asks for the tap again because EXPECT_EQ does not stop the test, and reading an empty
    // optional is undefined. The tap is reported where the finger ended, not where it began.
    if (c.tap && frame.Tap) {
      EXPECT_EQ(*frame.Tap, ToScreen(c.end)) << c.what;
    }
  }
}

TEST_F(MobileControlsReadTest, LeavingTheSlopOrbitsTheWholeWayAtOnceAndNeverTaps) {
  const int32_t id = Down(World);
  Next();
  // These 6 units give no orbit yet but are not lost: the next move reports all 13, so 13 * 2.2 =
  // 28.6, and not just the 7 added since.
  MoveTouch(id, World + Vec2{6, 0});
  EXPECT_EQ(Next().Orbit, Vec2{}) << "inside the slop";
  MoveTouch(id, World + Vec2{13, 0});
  EXPECT_TRUE(Near(Next().Orbit, Vec2{13 * 2.2f, 0}));
  MoveTouch(id, World + Vec2{13, -20});
  EXPECT_TRUE(Near(Next().Orbit, Vec2{0, 20 * 2.2f})) << "moving up is positive";
  // Goes back by 13 to the left and 20 down. Once the slop is left, each frame reports the step
  // since the last one, so a return to the start still orbits.
  MoveTouch(id, World);
  EXPECT_TRUE(Near(Next().Orbit, Vec2{-13 * 2.2f, -20 * 2.2f}));
  Up(id);
  const Frame lifted = Next();
  EXPECT_EQ(lifted.Tap, std::nullopt) << "back at the start, but it dragged";
  EXPECT_EQ(lifted.Orbit, Vec2{});
}

TEST_F(MobileControlsReadTest, ASecondFingerPinchesAndTheFirstThenOrbitsWithoutTheSlop) {
  const Vec2 left{500, 300};
  const Vec2 right{700, 300};
  const int32_t a = Down(left);
  Next();
  // The second finger needs a frame of its own, so that the distance of 200 is known before it
  // changes.
  const int32_t b = Down(right);
  Next();
  // The distance grows from 200 to 220, which zooms by 20 * 0.025 = 0.5. Moving the left finger 10
  // inward then shrinks it to 210 and gives -0.25.
  MoveTouch(b, right + Vec2{20, 0});
  const Frame spread = Next();
  EXPECT_NEAR(spread.Zoom, 20 * 0.025f, 1e-5f);
  EXPECT_EQ(spread.Orbit, Vec2{});
  MoveTouch(a, left + Vec2{10, 0});
  EXPECT_NEAR(Next().Zoom, -10 * 0.025f, 1e-5f);

  const int32_t third = Down({900, 300});
  Next();
  MoveTouch(third, {960, 300});
  const Frame ignored = Next();
  EXPECT_EQ(ignored.Zoom, 0);
  EXPECT_EQ(ignored.Orbit, Vec2{});
  Up(third);
  EXPECT_EQ(Next().Tap, std::nullopt) << "a third world finger is ignored";

  Up(b);
  EXPECT_EQ(Next().Tap, std::nullopt) << "two fingers never tap";
  // The finger stood at 10 after the pinch, so this is a step of 3 units. It orbits by 3 * 2.2 =
  // 6.6 at once, though 3 alone would be inside the slop.
  MoveTouch(a, left + Vec2{13, 0});
  EXPECT_TRUE(Near(Next().Orbit, Vec2{3 * 2.2f, 0}));
  Up(a);
  EXPECT_EQ(Next().Tap, std::nullopt);
}

TEST_F(MobileControlsReadTest, TouchesOverUiAndCancelledTouchesNeverTap) {
  const Vec2 overPicker = PickerRect.Center();
  EXPECT_EQ(TouchAndLift(overPicker, overPicker, 0.1).Tap, std::nullopt) << "began over UI";
  const int32_t over = Down(overPicker);
  Next();
  // 200 units are far past the slop, so the place where the touch began is what stops the orbit.
  MoveTouch(over, overPicker + Vec2{200, 0});
  EXPECT_EQ(Next().Orbit, Vec2{}) << "a touch begun over UI does not orbit";
  Up(over);
  Next();

  // Starts 5 units right of the picker and ends 5 units inside it. The 10 units and 0.1 s would
  // pass as a tap, so the end over UI alone decides.
  const Vec2 besidePicker{PickerRect.XMax() + 5, 50};
  EXPECT_EQ(TouchAndLift(besidePicker, besidePicker - Vec2{10, 0}, 0.1).Tap, std::nullopt) << "ended over UI";

  const int32_t cancelled = Down(World);
  Next();
  Touches().Cancel(cancelled);
  EXPECT_EQ(Next().Tap, std::nullopt);
}

TEST_F(MobileControlsReadTest, InactiveFramesAreEmptyAndReleaseEveryRole) {
  struct Case {
    const char* what;
    std::function<void()> leave;
    std::function<void()> back;
    bool active = true;
  };
  // Outside any panel.
  Element holder;
  holder.Add<Element>("slot");
  // Each row makes the controls inactive in its own way and then undoes it. The second row changes
  // nothing and passes active = false to Next instead.
  const std::vector<Case> cases{
      {"not in the world", [this] { controls_->SetWorld(false); }, [this] { controls_->SetWorld(true); }},
      {"not active", [] {}, [] {}, false},
      {"menu open", [this] { controls_->ShowMenu(true, true); }, [this] { controls_->ShowMenu(false, true); }},
      {"root detached", [this, &holder] { holder.Children()[0]->Adopt(*root_); },
       [this] { document_->Root().Adopt(*root_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives all three roles to fingers at once, so a role that is not released shows up in the
    // checks below.
    const int32_t stick = Down(StickCentre + Vec2{StickRadius, 0});
    const int32_t attack = Down(AttackRect.Center());
    const int32_t world = Down(World);
    ASSERT_EQ(Next().Move, (Vec2{1, 0}));
    c.leave();
    // Moves the world finger far enough to orbit, so the empty frame shows that the input was
    // dropped and not merely absent.
    MoveTouch(world, World + Vec2{50, 0});
    EXPECT_EQ(Next(1.0 / 60, c.active), Frame{});
    EXPECT_FALSE(StickHeld());
    EXPECT_FALSE(AttackShownPressed());
    c.back();
    MoveTouch(world, World + Vec2{100, 0});
    MoveTouch(stick, StickCentre + Vec2{0, StickRadius});
    EXPECT_EQ(Next(), Frame{}) << "released touches take no role again";
    // The fingers are lifted one round at a time, so the next row starts with none on the screen;
    // the world finger must not end in a tap.
    Up(stick);
    Up(attack);
    Up(world);
    EXPECT_EQ(Next(), Frame{});
  }
}

TEST_F(MobileControlsReadTest, TouchesThatVanishReleaseEveryRole) {
  Down(StickCentre + Vec2{StickRadius, 0});
  Down(AttackRect.Center());
  const int32_t world = Down(World);
  Next();
  // No end is ever reported for these touches, so the controls have to notice by themselves that
  // the fingers holding the roles are gone.
  Touches().DisableTracking();  // the touches disappear without ending
  const Frame lost = Next();
  EXPECT_EQ(lost, Frame{});
  EXPECT_FALSE(StickHeld());
  Touches().EnableTracking();
  MoveTouch(world, World + Vec2{50, 0});
  EXPECT_EQ(Next().Orbit, Vec2{}) << "the world finger was forgotten";
}

// The test also keeps touch ids apart from MouseControl, the id under which the mouse takes a
// role; if they were equal, a finger could be mistaken for the mouse.
TEST_F(MobileControlsReadTest, TheFirstTouchOfTheRuntimeIsLiveAndIdsAreNeverReused) {
  const int32_t first = Down(World);
  EXPECT_EQ(first, 1) << "0 is the free-slot marker: the first finger must not be 0";
  Next();
  Up(first);
  EXPECT_TRUE(Next().Tap.has_value());
  const int32_t second = Down(World);
  EXPECT_NE(second, first);
  EXPECT_NE(second, MobileControls::MouseControl);
}

// The mouse can take the stick and the attack button, and it keeps them while the button is down.
// Pressed over the world it takes no role, so even a drag of 100 units leaves the frame empty.
TEST_F(MobileControlsReadTest, OnTheDesktopTheMouseHoldsTheStickAndTheAttackButNeverTapsOrOrbits) {
  Platform::Mouse& mouse = TheMouse();
  mouse.MoveTo(ToScreen(StickCentre + Vec2{0, -StickRadius}));
  mouse.SetButton(MouseButton::Left, true);
  EXPECT_EQ(Next().Move, (Vec2{0, 1}));
  mouse.MoveTo(ToScreen(StickCentre + Vec2{StickRadius, 0}));
  EXPECT_EQ(Next().Move, (Vec2{1, 0})) << "held without any touch on the screen";
  mouse.SetButton(MouseButton::Left, false);
  EXPECT_EQ(Next().Move, Vec2{});
  EXPECT_FALSE(StickHeld());

  mouse.MoveTo(ToScreen(AttackRect.Center()));
  mouse.SetButton(MouseButton::Left, true);
  const Frame pressed = Next();
  EXPECT_TRUE(pressed.AttackPressed);
  EXPECT_TRUE(Next().AttackHeld);
  mouse.SetButton(MouseButton::Left, false);
  EXPECT_FALSE(Next().AttackHeld);

  mouse.MoveTo(ToScreen(World));
  mouse.SetButton(MouseButton::Left, true);
  EXPECT_EQ(Next(), Frame{});
  mouse.MoveTo(ToScreen(World + Vec2{100, 0}));
  EXPECT_EQ(Next(), Frame{});
  mouse.SetButton(MouseButton::Left, false);
  EXPECT_EQ(Next(), Frame{});
}

TEST_F(MobileControlsReadTest, AMouseRoleSurvivesTheTouchesVanishingButATouchRoleDoesNot) {
  Platform::Mouse& mouse = TheMouse();
  mouse.MoveTo(ToScreen(StickCentre + Vec2{StickRadius, 0}));
  mouse.SetButton(MouseButton::Left, true);
  // Mixes the two sources: the mouse holds the stick and a finger the attack button, so switching
  // off touch tracking must release just one of them.
  Down(AttackRect.Center());
  const Frame both = Next();
  ASSERT_TRUE(both.AttackHeld);
  Touches().DisableTracking();
  const Frame lost = Next();
  EXPECT_FALSE(lost.AttackHeld) << "the attack touch is gone";
  EXPECT_EQ(lost.Move, (Vec2{1, 0})) << "the mouse still holds the stick";
  Touches().EnableTracking();
}

// Has no SetUp that builds, since its test needs a build with a platform argument of its own.
class MobileControlsAndroidTest : public TouchFixture {};

TEST_F(MobileControlsAndroidTest, TheAndroidProfileReadsNoMouse) {
  Build({}, {"-kelvo-platform=android"});
  // Without this the first frame would be empty anyway, and the check on the mouse would prove
  // nothing.
  controls_->SetWorld(true);
  TheMouse().MoveTo(ToScreen(StickCentre + Vec2{StickRadius, 0}));
  TheMouse().SetButton(MouseButton::Left, true);
  EXPECT_EQ(Next(), Frame{});
  // The mouse button is still down at the same spot, so the movement that now appears comes from
  // the touch.
  const int32_t id = Down(StickCentre + Vec2{StickRadius, 0});
  EXPECT_EQ(Next().Move, (Vec2{1, 0})) << "touches still work";
  Up(id);
}

}  // namespace
}  // namespace Kelvox::World::Testing
