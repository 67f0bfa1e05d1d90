/*
 * Checks how panels scale to the screen and how the UI system passes device input and time on to
 * several panels. The scale tests need a panel alone. The fixture stacks two panels whose buttons
 * partly overlap, logs their clicks, and runs frames in which the input system first takes in the
 * queued device changes and the UI system then dispatches them. Pointers go to the frontmost panel
 * that picks something, keys to the panel holding the focus.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/Touchscreen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiSystem.h"

namespace Kelvox::Platform {
namespace {

TEST(PanelScaleTest, ScaleWithScreenSizeBlendsLogarithmically) {
  struct Case {
    Vec2 screen;
    float match;
    PanelSettings::ScreenMatchMode mode;
    float scale;
  };
  using Mode = PanelSettings::ScreenMatchMode;
  // The two ratios are screen width / 1280 and screen height / 720. For 2560 x 720 they are 2 and
  // 1: a match of 0.5 blends their logarithms into 2^0.5, about 1.414. Expand takes the smaller
  // ratio and Shrink the larger. For 2560 x 1440 both are 2, so the match makes no difference.
  const Case cases[] = {
      {{1920, 1080}, 1, Mode::MatchWidthOrHeight, 1.5f},
      {{2560, 720}, 1, Mode::MatchWidthOrHeight, 1.0f},   // the height governs
      {{2560, 720}, 0, Mode::MatchWidthOrHeight, 2.0f},   // the width governs
      {{2560, 720}, 0.5f, Mode::MatchWidthOrHeight, std::sqrt(2.0f)},  // not the arithmetic mean, 1.5
      {{2560, 1440}, 0.3f, Mode::MatchWidthOrHeight, 2.0f},
      {{2560, 720}, 0, Mode::Expand, 1.0f},
      {{2560, 720}, 0, Mode::Shrink, 2.0f},
      {{0, 0}, 1, Mode::MatchWidthOrHeight, 1.0f},  // no screen yet: no division by zero
  };
  for (const Case& c : cases) {
    auto settings = std::make_shared<PanelSettings>();
    settings->scaleMode = PanelSettings::ScaleMode::ScaleWithScreenSize;
    settings->referenceResolution = {1280, 720};
    settings->match = c.match;
    settings->screenMatchMode = c.mode;
    Panel panel(settings);
    panel.SetScreenSize(c.screen);
    EXPECT_NEAR(panel.Scale(), c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
  // The height governs: 1080 / 720 is 1.5, so 2400 / 1.5 gives a width of 1600, and the screen's
  // centre (1200, 540) maps to (800, 360).
  Panel phone(std::make_shared<PanelSettings>(PanelSettings{PanelSettings::ScaleMode::ScaleWithScreenSize, 1,
                                                            {1280, 720}, Mode::MatchWidthOrHeight, 1, 0, {}}));
  phone.SetScreenSize({2400, 1080});
  EXPECT_NEAR(phone.LayoutSize().x, 1600, 1e-3f);
  EXPECT_NEAR(phone.LayoutSize().y, 720, 1e-3f);
  EXPECT_EQ(phone.ScreenToPanel({1200, 540}), (Vec2{800, 360}));
}

// Members are initialized in the order they are declared, so input must stay above the mouse
// reference taken from it, and the panels above the buttons added to them.
class UiSystemTest : public ::testing::Test {
 protected:
  UiSystemTest() {
    ui.SetScreenSizeSource([] { return Vec2{1280, 720}; });
    ui.AddPanel(back);
    ui.AddPanel(front);
    front.Settings()->sortingOrder = 100;
    // A root picks like any element, so a full-screen panel would take every pointer; documents turn it off.
    back.Root().SetPicking(PickingMode::Ignore);
    front.Root().SetPicking(PickingMode::Ignore);
    backButton.SetName("back");
    frontButton.SetName("front");
    backButton.SetLayout({0, 0, 400, 400});
    // The two buttons overlap between 200 and 400 on both axes; a point there tests the panel
    // order, and one outside it tests falling through to the other panel.
    frontButton.SetLayout({200, 200, 400, 400});
    ui.AddEventSystem();
    ui.AddInputModule();
    hooks += backButton.OnClick([this] { log.push_back("back"); });
    hooks += frontButton.OnClick([this] { log.push_back("front"); });
  }
  void Frame() {
    // The input system must begin its frame first, since that is what makes the queued changes
    // visible to the dispatch.
    input.BeginFrame(0);
    ui.DispatchInput(input);
  }
  // A mouse click at a top-left point, fed as the device gives it: origin bottom left.
  void MouseClick(Vec2 topLeft) {
    mouse.MoveTo({topLeft.x, 720 - topLeft.y});
    // Press and release are queued within one frame. The click depends on both being delivered, as
    // the button's final state alone would show nothing.
    mouse.SetButton(MouseButton::Left, true);
    mouse.SetButton(MouseButton::Left, false);
    Frame();
  }

  InputSystem input;
  Mouse& mouse = *input.CurrentMouse();
  UiSystem ui;
  Panel back;
  Panel front{std::make_shared<PanelSettings>()};
  Button& backButton = back.Root().Add<Button>();
  Button& frontButton = front.Root().Add<Button>();
  Subscriptions hooks;
  std::vector<std::string> log;
};

TEST_F(UiSystemTest, MouseReachesTheFrontmostPanelThatPicks) {
  MouseClick({300, 300});  // both panels pick here: the higher sorting order wins
  MouseClick({100, 100});  // only the back panel picks here
  MouseClick({700, 700});  // nothing
  EXPECT_EQ(log, (std::vector<std::string>{"front", "back"}));
}

TEST_F(UiSystemTest, NothingReachesThePanelsWithoutAnEventSystem) {
  // The mouse still moves and clicks, but without an event system that input is dropped, not kept
  // for later: the log holds one click at the end.
  ui.RemoveEventSystem();
  MouseClick({100, 100});
  EXPECT_TRUE(log.empty());
  ui.AddEventSystem();
  MouseClick({100, 100});
  EXPECT_EQ(log, std::vector<std::string>{"back"});
}

TEST_F(UiSystemTest, TouchesArePointersUnderTheirIds) {
  std::vector<int> ids;
  hooks += frontButton.On<PointerDownEvent>([&](PointerDownEvent& e) {
    EXPECT_EQ(e.kind, PointerKind::Touch);
    ids.push_back(e.pointerId);
  });
  Touchscreen& touches = input.Touches();
  // Touches are given from the bottom: 720 - 420 is 300, so both start on the front button, in the
  // area where the buttons overlap.
  const int32_t a = touches.Begin({300, 420});
  const int32_t b = touches.Begin({350, 420});
  Frame();
  // The second touch stays down, so one click is expected from two presses.
  touches.End(a);
  Frame();
  EXPECT_EQ(ids, (std::vector<int>{a, b}));
  EXPECT_EQ(log, std::vector<std::string>{"front"});
  // A tap begun and ended between frames still clicks, over two frames.
  const int32_t tap = touches.Begin({100, 620});
  touches.End(tap);
  // The first of these frames delivers the press and the second the release. The point is (100,
  // 100) from the top, where the back button alone picks.
  Frame();
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"front", "back"}));
}

TEST_F(UiSystemTest, KeysAndTextGoToThePanelWithTheFocus) {
  TextField& field = back.Root().Add<TextField>();
  field.SetLayout({0, 500, 300, 40});
  std::vector<std::string> frontKeys;
  hooks += front.Root().On<KeyDownEvent>([&](KeyDownEvent&) { frontKeys.push_back("key"); });
  Keyboard& keyboard = *input.CurrentKeyboard();
  keyboard.Press(Key::A);
  Frame();  // no focus anywhere: the frontmost panel's root
  EXPECT_EQ(frontKeys.size(), 1u);

  // The point lies inside the text field and outside both buttons, so the click moves the focus to
  // the back panel.
  MouseClick({10, 510});
  ASSERT_TRUE(field.IsFocused());
  // Text and keys must be handled in the order they were fed: "hey" loses its y to the backspace,
  // and "!" then makes "he!".
  keyboard.Type("hey");
  keyboard.Press(Key::Backspace);
  keyboard.Type("!");
  Frame();
  EXPECT_EQ(field.Value(), "he!");
  // The count has not moved, so the backspace did not also reach the front panel.
  EXPECT_EQ(frontKeys.size(), 1u);
}

TEST_F(UiSystemTest, UpdateRunsEveryPanelOnTheSharedTime) {
  double now = 5;
  ui.SetTimeSource([&] { return now; });
  int ran = 0;
  // The delay counts from the time source's value at this call, so both items are due at 5.1, and
  // the update at 5.05 must leave them alone.
  ScheduledItem a = backButton.Schedule([&] { ++ran; }, 100);
  ScheduledItem b = frontButton.Schedule([&] { ++ran; }, 100);
  now = 5.05;
  ui.Update(now);
  EXPECT_EQ(ran, 0);
  now = 5.1;
  ui.Update(now);
  EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace Kelvox::Platform
