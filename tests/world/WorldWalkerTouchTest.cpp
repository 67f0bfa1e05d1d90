/*
 * Drives the walker with touches, keys and the mouse, then checks its position, the warrior's
 * attack state or the order of online callbacks. The constructor restarts the runtime in touch
 * mode, builds the UI and gives the controls fixed rectangles, so a touch at a known point hits a
 * known control. Input takes effect when frames run, so the frame counts between steps are part of
 * what each test expects. Online routes clicks, attacks and cancels into a log, which shows both
 * what was called and in which order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/GameText.h"
#include "platform/input/Touchscreen.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiDocument.h"
#include "world/MapPicker.h"
#include "world/PlayerFixture.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::Key;
using Platform::Rect;
using Platform::Vec2;

// The player scene with its scene entry in touch mode ("-kelvo-touch"), in the world, the stick and the attack
// button laid out at known panel rectangles. Touches go through the runtime's touchscreen.
class WorldWalkerTouchTest : public PlayerFixture {
 protected:
  // Each centre must follow its rectangle: 100 + 200 / 2 = 200 and 500 + 200 / 2 = 600 here, 1100
  // + 120 / 2 = 1160 and 550 + 120 / 2 = 610 for the attack button.
  static constexpr Rect StickRect{100, 500, 200, 200};
  static constexpr Vec2 StickCentre{200, 600};
  static constexpr float StickRadius = 72;
  static constexpr Rect AttackRect{1100, 550, 120, 120};
  static constexpr Vec2 AttackCentre{1160, 610};
  static constexpr Vec2 OpenWorld{700, 300};

  WorldWalkerTouchTest() {
    // The running instance is dropped first, because the touch argument has to be among the
    // options that Start receives.
    runtime_.reset();
    auto options = Options();
    options.arguments = {std::string(MapPicker::TouchArgument)};
    Start(options);
    Get<Platform::Preferences>().SetString(Network::GameText::PreferenceKey(), "en");
    BuildPlayer();
    Platform::SceneObject& ui = Scenes().CreateObject("UI");
    auto& document = ui.AddComponent<Platform::UiDocument>();
    Platform::Element& root = document.Root();
    root.Add<Platform::Button>("Hărți").SetName("toggle");
    root.Add<Platform::Element>("picker");
    root.Add<Platform::Label>("WASD").SetName("controls");
    root.Add<Platform::Element>("skill-quickbar");
    root.Add<Platform::Element>("player-health");
    field_ = &root.Add<Platform::TextField>("Nume");
    field_->SetLayout({500, 20, 200, 30});
    picker_ = &ui.AddComponent<MapPicker>();
    picker_->Configure(map_, walker_);
    // The picker and the walker refer to each other, so the picker is configured with the walker
    // before it is handed over as the walker's input.
    walker_->ConfigureWarriorInput(picker_);
    Frames(1);
    controls_ = picker_->TouchControls();
    // A fatal gtest assertion cannot be used in a constructor, so a missing control leaves the
    // pointer null and each test asserts on it first.
    if (controls_ == nullptr) return;
    controls_->SetWorld(true);
    root.Find(MobileControls::StickName)->SetLayout(StickRect);
    root.Find(MobileControls::AttackName)->SetLayout(AttackRect);
  }

  // Panel y grows downwards and screen y upwards on a 720 high screen: OpenWorld (700, 300)
  // becomes (700, 420).
  static Vec2 Screen(Vec2 panel) { return {panel.x, 720 - panel.y}; }
  Platform::Touchscreen& Touches() { return Get<Platform::InputSystem>().Touches(); }
  // A finger on the stick pushed right by `share` of its radius (the camera's yaw 90 makes that -z).
  int32_t Push(float share) {
    // The finger goes down at the centre and gets a frame of its own, so the later move counts as
    // a push from there. The move itself is not yet processed on return; the caller has to run a
    // frame.
    const int32_t id = Touches().Begin(Screen(StickCentre));
    Frames(1);
    Touches().Move(id, Screen(StickCentre + Vec2{StickRadius * share, 0}));
    return id;
  }
  // The stick's strength for a push, past its dead zone.
  static float Strength(float share) {
    // Rescales the travel beyond the dead zone to the range 0 to 1: a push at the zone's edge
    // gives 0, a full push gives 1. A smaller share would give a negative result.
    return (share - MobileControls::StickDeadZone) / (1 - MobileControls::StickDeadZone);
  }
  // The callbacks keep a reference to the vector, so it must outlive every frame run after this
  // call.
  void Online(std::vector<std::string>& calls) {
    walker_->SetOnline(
        true,
        [&calls](Vec2 screen) {
          calls.push_back("click " + std::to_string(static_cast<int>(screen.x)) + "," +
                          std::to_string(static_cast<int>(screen.y)));
          return true;
        },
        [&calls](bool pressed) { calls.push_back(pressed ? "attack down" : "attack held"); },
        [&calls] { calls.push_back("cancel"); });
  }

  MapPicker* picker_ = nullptr;
  MobileControls* controls_ = nullptr;
  Platform::TextField* field_ = nullptr;
};

TEST_F(WorldWalkerTouchTest, WhilePausedTheHudIsStillReadAsInactiveSoItLetsGoOfTheStick) {
  ASSERT_NE(controls_, nullptr);
  Push(1);
  Frames(1);
  ASSERT_LT(Position().z, Spawn.z) << "the stick walks";
  walker_->SetPaused(true);
  // Read with no frame since the pause, so movement in either of the following pairs of frames
  // would show as a difference.
  const Vec3 held = Position();
  Frames(2);
  EXPECT_EQ(Position(), held);
  walker_->SetPaused(false);
  Frames(2);  // the finger never left, but the inactive read released the stick
  EXPECT_EQ(Position(), held);
}

TEST_F(WorldWalkerTouchTest, AFocusedTextFieldBlocksTheWalker) {
  ASSERT_NE(controls_, nullptr);
  field_->Focus();
  ASSERT_TRUE(picker_->TextInputFocused());
  // The key stays down through the blur, so the single frame after it is enough to move the
  // walker. W leads towards +x, while a push to the right on the stick leads towards -z.
  Keys().Press(Key::W);
  Frames(2);
  EXPECT_EQ(Position(), Spawn);
  field_->Blur();
  Frames(1);
  EXPECT_GT(Position().x, Spawn.x);
}

TEST_F(WorldWalkerTouchTest, ATapAndAMouseClickInOneFrameBothReachTheWorld) {
  ASSERT_NE(controls_, nullptr);
  std::vector<std::string> calls;
  Online(calls);
  const int32_t finger = Touches().Begin(Screen(OpenWorld));
  Frames(1);
  // The tap is reported on release, so lifting the finger in the same frame as the mouse press
  // makes both clicks due together, the tap first. The mouse position is already in screen
  // coordinates and is not flipped.
  Touches().End(finger);
  TheMouse().MoveTo({900, 500});
  TheMouse().SetButton(Platform::MouseButton::Left, true);
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"click 700,420", "click 900,500"}));
}

TEST_F(WorldWalkerTouchTest, OnlineTheStickCancelsTheApproachAndInterruptsUnlessAnAttackTouchRuns) {
  ASSERT_NE(controls_, nullptr);
  std::vector<std::string> calls;
  Online(calls);
  ASSERT_TRUE(warrior_->Attack());
  // Two frames run with the finger down, but the first has it at the centre, so one cancel is
  // expected.
  const int32_t stick = Push(1);
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"cancel"}));
  EXPECT_FALSE(warrior_->IsAttacking());

  calls.clear();
  ASSERT_TRUE(warrior_->Attack());
  Touches().Begin(Screen(AttackCentre));
  // The stick is still pushed from before. It cancels once in the first frame, ahead of the attack
  // press; the next two frames report the held button and no further cancel.
  Frames(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"cancel", "attack down", "attack held", "attack held"}));
  EXPECT_TRUE(warrior_->IsAttacking()) << "not interrupted while the attack button is down";
  Touches().End(stick);
}

TEST_F(WorldWalkerTouchTest, OfflineTheAttackButtonAttacks) {
  ASSERT_NE(controls_, nullptr);
  // Online was not called, so there is no callback log to look at and the warrior itself has to
  // start the attack.
  Touches().Begin(Screen(AttackCentre));
  Frames(1);
  EXPECT_TRUE(warrior_->IsAttacking());
}

TEST_F(WorldWalkerTouchTest, TheStickRunsPastSevenTenthsOrWithShift) {
  ASSERT_NE(controls_, nullptr);
  struct Case {
    const char* what;
    float share;
    bool shift;
    float speed;
  } cases[] = {
      {"a light push walks", 0.6f, false, Walk * Strength(0.6f)},
      {"a strong push runs", 0.9f, false, Run * Strength(0.9f)},
      {"shift runs at any push", 0.6f, true, Run * Strength(0.6f)},
  };
  for (const Case& c : cases) {
    if (c.shift) Keys().Press(Key::LeftShift);
    const int32_t finger = Push(c.share);
    // This frame applies the push, so the distance measured afterwards covers one full frame at
    // the new speed. Multiplying by 60 turns the distance per frame into units per second.
    Frames(1);
    const Vec3 start = Position();
    Frames(1);
    EXPECT_NEAR(Vec3::Distance(Position(), start) * 60, c.speed, 1e-3) << c.what;
    Touches().End(finger);
    Keys().Release(Key::LeftShift);
    // Lets the lifted finger and the released key take effect before the next case starts.
    Frames(1);
  }
}

}  // namespace
}  // namespace Kelvox::World::Testing
