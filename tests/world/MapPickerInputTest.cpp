/*
 * Checks which pointer, touch and command input the map picker keeps for the UI and which it
 * leaves to the world. Each test launches a runtime, whose first frame builds the scene and fills
 * the fixture's pointers, then drives the picker with keys, touches or direct calls. A shell must
 * be registered before the launch, since the scene entry takes it up while it starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Touchscreen.h"
#include "world/MapPickerFixture.h"

namespace Kelvox::World::Testing {
namespace {

class MapPickerInputTest : public MapPickerFixture {
 protected:
  Vec2 CentreOf(std::string_view name) { return Find(name)->WorldBound().Center(); }
  // Needs a launch with touch controls, since TouchControls() is null on a plain desktop.
  void InWorld() { picker_->TouchControls()->SetWorld(true); }
  Platform::Touchscreen& Touches() { return Get<Platform::InputSystem>().Touches(); }
  Element& Knob() { return *Find("touch-stick-knob"); }
};

TEST_F(MapPickerInputTest, BlocksPointerOverTheToggleThePickersContentAndTheShell) {
  RegisterShell();
  Launch();
  PressF6();
  struct Case {
    const char* name = "";
    Vec2 point{};
    bool blocked = false;
  };
  // The picker spans x 20 to 420 and y 60 to 560, but its list ends at y 510, so (400, 540) hits
  // only the bare frame and passes through. (690, 390) is inside the shell window, which ends at
  // (700, 400), yet outside its body.
  const Case shown[] = {
      {"Toggle", CentreOf("toggle"), true},
      {"ToggleIcon", CentreOf("toggle-icon"), true},
      {"PickerFrame", {400, 540}, false},
      {"Filter", CentreOf("filter"), true},
      {"List", CentreOf("list"), true},
      {"ShellWindow", {690, 390}, true},
      {"ShellWindowBody", CentreOf("online-window-body"), true},
      {"OpenWorld", OpenWorld, false},
  };
  for (const Case& c : shown) EXPECT_EQ(Blocks(c.point), c.blocked) << c.name;

  PressF6();
  ASSERT_FALSE(PickerShown());
  EXPECT_FALSE(Blocks(CentreOf("filter"))) << "a hidden picker takes nothing";
  EXPECT_TRUE(Blocks(CentreOf("toggle")));
}

// The stray element has the shell window's name and rectangle, so only the absence of a shell can
// explain the result.
TEST_F(MapPickerInputTest, WithoutAShellItsWindowsDoNotBlock) {
  Launch();
  Element& stray = document_->Root().Add<Element>("online-window");
  stray.SetLayout(FakeShell::WindowRect);
  EXPECT_FALSE(Blocks(CentreOf("online-window")));
}

TEST_F(MapPickerInputTest, InTouchModeTheHudBlocksToo) {
  Launch({}, {"-kelvo-touch"});
  InWorld();
  Find("touch-stick")->SetLayout({100, 500, 200, 200});
  Find("touch-attack")->SetLayout({1100, 550, 120, 120});
  Frames(1);
  EXPECT_TRUE(Blocks(CentreOf("touch-stick")));
  EXPECT_TRUE(Blocks(CentreOf("touch-attack")));
  EXPECT_FALSE(Blocks(OpenWorld));
}

TEST_F(MapPickerInputTest, ResetGoesToTheWalkerAndTheRestToTheShell) {
  RegisterShell();
  Launch({}, {"-kelvo-touch"});
  ASSERT_NE(shell_, nullptr);
  // The HUD's own reset entry sits in its container, which is hidden outside the world: run its action.
  EXPECT_TRUE(ResetsThePreview([&] { picker_->TouchControls()->Run(Command::Reset); }));
  InWorld();
  // Each call first moves the player to (7, 0, 9), so false means that neither tap sent it back to
  // the spawn.
  EXPECT_FALSE(ResetsThePreview([&] {
    Ui().Click("touch-quick-inventory");
    Ui().Click("touch-chat");
  }));
  EXPECT_TRUE(ResetsThePreview([&] { picker_->InvokeTouchCommand(Command::Reset); }));
  // Exact equality also shows that neither of the two resets above reached the shell.
  EXPECT_EQ(shell_->commands, (std::vector<Command>{Command::Inventory, Command::Chat})) << "never the reset";
}

TEST_F(MapPickerInputTest, WithoutAShellOtherCommandsAreDropped) {
  Launch();
  EXPECT_FALSE(ResetsThePreview([&] {
    for (int value = 0; value < MobileControls::CommandCount; ++value) {
      const auto command = static_cast<Command>(value);
      if (command != Command::Reset) picker_->InvokeTouchCommand(command);
    }
  }));
  EXPECT_TRUE(ResetsThePreview([&] { picker_->InvokeTouchCommand(Command::Reset); }));
}

TEST_F(MapPickerInputTest, FocusLossAndPauseReleaseTheTouchesAndRestartTheFrameRate) {
  Launch({}, {"-kelvo-touch"});
  InWorld();
  Find("touch-stick")->SetLayout({100, 500, 200, 200});
  Frames(1);
  const Vec2 stick = CentreOf("touch-stick");
  auto& app = Get<Platform::Application>();
  auto& frameRate = *Find<Platform::Label>("touch-frame-rate");

  // Touches use screen points with the origin at the bottom left, so the stick's centre (200, 600)
  // on the panel becomes (200, 120).
  Touches().Begin({stick.x, 720 - stick.y});
  Frames(1);
  ASSERT_TRUE(Knob().HasClass(MobileControls::StickHeldClass));
  // The touch is never ended, so the held class can only go away through the focus loss.
  app.SetFocused(false);
  Frames(1);
  EXPECT_FALSE(Knob().HasClass(MobileControls::StickHeldClass)) << "focus loss releases the stick";
  app.SetFocused(true);

  Frames(90);
  ASSERT_EQ(frameRate.Text(), "60 FPS");
  app.SetPaused(true);
  Frames(1);
  EXPECT_EQ(frameRate.Text(), MobileControls::NoFrameRate) << "pausing restarts the read-out";
  Frames(90);
  ASSERT_EQ(frameRate.Text(), "60 FPS");
  app.SetPaused(false);
  Frames(1);
  EXPECT_EQ(frameRate.Text(), MobileControls::NoFrameRate) << "and so does resuming";
}

TEST_F(MapPickerInputTest, TextInputFocusedFollowsTheKeyboardFocus) {
  Launch();
  EXPECT_FALSE(picker_->TextInputFocused());
  PressF6();
  EXPECT_TRUE(picker_->TextInputFocused());
  Find<Platform::Button>("toggle")->Focus();
  EXPECT_FALSE(picker_->TextInputFocused()) << "a button is not a text field";
  Find<Platform::TextField>("filter")->Focus();
  EXPECT_TRUE(picker_->TextInputFocused());
}

}  // namespace
}  // namespace Kelvox::World::Testing
