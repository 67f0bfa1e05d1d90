/*
 * Tests the free walking pilot on two neighbouring masks, driven through the runtime's real
 * keyboard and mouse. The fixture builds the ground, the walker with its view child and the masks;
 * Configure then hands these to the pilot and must come before anything else in a test. Input is
 * set between frames and takes effect when Frames runs. The cases cover which cells can be walked,
 * how a move stops at a closed cell, and looking around and returning to the spawn.
 */
#include <gtest/gtest.h>

#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "world/MapFixture.h"
#include "world/PilotWalker.h"

namespace Kelvox::World::Testing {
namespace {

using Pilot::PilotWalker;
using Platform::Key;

// Two masks side by side: west from x = 0, east from x = 256, both from z = 0; flat ground at height 0.
class PilotWalkerTest : public MapFixture {
 protected:
  PilotWalkerTest() {
    AdoptCore([&](Platform::PackWriter& w) {
      // Set takes x, z and the cell's bits. 0x02 (water) and 0x01 (blocked) each close a cell,
      // while 0x04 alone leaves it open.
      w.AddText("pilot/west", SectorMask().Set(101, 10, 0x02).Set(120, 10, 0x01).Set(120, 11, 0x04).bytes);
      w.AddText("pilot/east", SectorMask().Set(0, 10, 0x01).bytes);
      // One byte less than a full mask. The log line with 65541 bytes below is this length.
      w.AddText("pilot/short", std::string(PilotWalker::MaskSize - 1, '\0'));
    });
    Platform::SceneObject& ground = Scenes().CreateObject("ground");
    ground.SetPosition({-100, 0, -100});
    // 800 units from -100 reach 700, so the ground lies under both masks, which end at x = 512,
    // and leaves a margin around them.
    ground.AddComponent<Platform::Terrain>(2, Vec3{800, 10, 800}, std::vector<float>(4, 0));
    walker_ = &Scenes().CreateObject("pilot");
    walker_->AddComponent<Platform::CharacterController>();
    view_ = &Scenes().ActiveScene().CreateObject("view", walker_);
    pilot_ = &walker_->AddComponent<PilotWalker>();
  }
  void Configure(const char* west = "pilot/west", Vec3 spawn = {100.9f, 0, 10.5f}) {
    pilot_->Configure(view_, Text(west), Text("pilot/east"), {0, 0}, {256, 0}, spawn);
  }
  Platform::Keyboard& Keys() { return *Get<Platform::InputSystem>().CurrentKeyboard(); }
  Platform::Mouse& Mouse() { return *Get<Platform::InputSystem>().CurrentMouse(); }
  // The frame after the release matters: without it a second Tap of the same key would not be seen
  // as a new press.
  void Tap(Key key) {
    Keys().Press(key);
    Frames(1);
    Keys().Release(key);
    Frames(1);
  }

  Platform::SceneObject* walker_ = nullptr;
  Platform::SceneObject* view_ = nullptr;
  PilotWalker* pilot_ = nullptr;
};

// A cell is the point less the mask's origin, rounded down: 255.99 is west cell 255, 256 is east
// cell 0. Rounded towards zero, -0.01 would wrongly land in west cell 0.
TEST_F(PilotWalkerTest, WalkabilityTakesEitherMaskThatCoversTheCell) {
  Configure();
  struct Case {
    const char* what;
    Vec3 point;
    bool walkable;
  } cases[] = {
      {"west open cell", {50.5f, 0, 50.5f}, true},
      {"west water", {101.2f, 0, 10.5f}, false},
      {"west blocked", {120.5f, 0, 10.5f}, false},
      {"other bits do not block", {120.5f, 0, 11.5f}, true},
      {"last west cell", {255.99f, 0, 10.5f}, true},
      {"boundary: the east mask's blocked first cell", {256, 0, 10.5f}, false},
      {"boundary: the east mask's open first cell", {256, 0, 11.5f}, true},
      {"west of both", {-0.01f, 0, 10.5f}, false},
      {"east of both", {512, 0, 10.5f}, false},
      {"south of both", {50, 0, -1}, false},
      {"north of both", {50, 0, 256}, false},
      {"not finite", {std::nanf(""), 0, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(pilot_->IsWalkable(c.point), c.walkable) << c.what;
}

TEST_F(PilotWalkerTest, AShortOrMissingMaskIsNeverWalkable) {
  Configure("pilot/short");
  EXPECT_FALSE(pilot_->IsWalkable({50.5f, 0, 50.5f}));
  // A bad mask closes only its own area: x = 300.5 is cell 44 of the east mask, which is still
  // whole.
  EXPECT_TRUE(pilot_->IsWalkable({300.5f, 0, 50.5f}));
  EXPECT_TRUE(log_.Contains("65541 bytes long"));
  pilot_->Configure(view_, {}, {}, {0, 0}, {256, 0}, {});
  EXPECT_FALSE(pilot_->IsWalkable({300.5f, 0, 50.5f}));
  EXPECT_TRUE(log_.Contains("missing"));
}

TEST_F(PilotWalkerTest, WalksAndSprintsUntilAWaterCellStopsTheMove) {
  Configure("pilot/west", {99.5f, 0, 10.5f});
  Tap(Key::R);
  EXPECT_NEAR(walker_->Forward().x, 1, 1e-5);  // the spawn faces +x
  Keys().Press(Key::W);
  Frames(1);
  const float walked = walker_->Position().x - 99.5f;
  EXPECT_NEAR(walked, 6.0f / 60, 1e-3);  // one frame of walking so far
  Keys().Press(Key::LeftShift);
  // Thirty sprint frames of 12/60 = 0.2 would cover 6 units, far more than the 1.4 left before the
  // water, so the walker surely meets it.
  for (int i = 0; i < 30; ++i) Frames(1);
  // Stopped in the last cell before the water at x = 101, whichever speed brought it there.
  EXPECT_LT(walker_->Position().x, 101);
  // A move that would enter the water is dropped whole, so the gap left is smaller than one sprint
  // step of 0.2.
  EXPECT_GT(walker_->Position().x, 101 - 12.0f / 60);
  EXPECT_NEAR(walker_->Position().y, 0, 1e-4);
  const float stopped = walker_->Position().x;
  Frames(1);
  EXPECT_EQ(walker_->Position().x, stopped);
  // Sideways (D moves along the walker's right, here −z) still walks.
  Keys().Release(Key::W);
  Keys().Press(Key::D);
  Frames(2);
  EXPECT_LT(walker_->Position().z, 10.5f);
}

TEST_F(PilotWalkerTest, LooksWhileTheRightButtonIsHeldAndRResetsToTheSpawn) {
  Configure("pilot/west", {50.5f, 0, 50.5f});
  Tap(Key::R);
  // Sets a known pointer position first, so that the next moves give exact deltas.
  Mouse().MoveTo({100, 100});
  Frames(1);
  Mouse().MoveTo({110, 100});  // not held: nothing turns
  Frames(1);
  EXPECT_NEAR(walker_->Forward().x, 1, 1e-5);
  Mouse().SetButton(Platform::MouseButton::Right, true);
  Mouse().MoveTo({200, 700});  // delta (90, 600): yaw +13.5, pitch −90 clamped to −80
  Frames(1);
  // The spawn yaw is 90 degrees. At 0.15 degrees per unit of mouse movement, 90 units add 13.5,
  // and 600 would give 90 of pitch, which is held at 80.
  const Vec3 expected = Platform::Quat::AngleAxis(90 + 13.5f, Vec3::Up()) * Vec3::Forward();
  EXPECT_NEAR(walker_->Forward().x, expected.x, 1e-4);
  EXPECT_NEAR(walker_->Forward().z, expected.z, 1e-4);
  EXPECT_NEAR(Platform::Quat::Angle(view_->LocalRotation(), Platform::Quat::AngleAxis(-80, Vec3::Right())), 0, 1e-2);
  Mouse().SetButton(Platform::MouseButton::Right, false);
  Keys().Press(Key::W);
  Frames(10);
  Keys().Release(Key::W);
  EXPECT_GT(Vec3::Distance(walker_->Position(), {50.5f, 0, 50.5f}), 0.5f);

  Tap(Key::R);
  EXPECT_NEAR(Vec3::Distance(walker_->Position(), {50.5f, 0, 50.5f}), 0, 1e-4);
  EXPECT_NEAR(walker_->Forward().x, 1, 1e-5);
  EXPECT_EQ(view_->LocalRotation(), Platform::Quat::Identity());
  // Moving the walker back must not leave its controller switched off, or it could no longer walk.
  EXPECT_TRUE(walker_->GetComponent<Platform::CharacterController>()->Enabled());
}

}  // namespace
}  // namespace Kelvox::World::Testing
