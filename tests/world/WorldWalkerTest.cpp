/*
 * Drives the walker both directly, through MoveOnMap and PlaceAtServer, and through simulated keys
 * and mouse over whole frames of 1/60 second. BuildPlayer comes first in each test and supplies
 * the walker, the camera and, unless told otherwise, the local player. Online mode hands clicks,
 * attacks and cancelled approaches to callbacks, whose recorded order the tests compare; offline
 * the walker attacks and returns to the spawn by itself. Input stays down until released, so a
 * test that presses twice needs a frame between release and press.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "world/PlayerFixture.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::Key;
using Platform::MouseButton;
using Platform::Vec2;

class WorldWalkerTest : public PlayerFixture {
 protected:
  // The callbacks keep a reference to calls, so the vector must outlive every frame run after
  // this. The attack callback gets true in the frame the key goes down and false while it stays
  // down.
  void Online(std::vector<std::string>& calls, bool takeClicks = false) {
    walker_->SetOnline(
        true,
        [&calls, takeClicks](Vec2 screen) {
          calls.push_back("click " + std::to_string(static_cast<int>(screen.x)) + "," +
                          std::to_string(static_cast<int>(screen.y)));
          return takeClicks;
        },
        [&calls](bool pressed) { calls.push_back(pressed ? "attack down" : "attack held"); },
        [&calls] { calls.push_back("cancel"); });
  }
  // The key is still down on return, so successive calls combine keys until the test releases
  // them.
  void Hold(Key key, int frames = 1) {
    Keys().Press(key);
    Frames(frames);
  }
};

// ---- MoveOnMap ----------------------------------------------------------------------------------------------------

TEST_F(WorldWalkerTest, AMoveIsProbedInQuarterUnitSubStepsAndCutBeforeTheFirstBlockedOne) {
  // Moving 1.1 units needs five probes, as four would each exceed 0.25. From 19.4 they reach
  // 19.62, 19.84 and then 20.06, which is blocked, so the walker keeps two probes, 0.44. The
  // return value is the speed achieved, 0.44 / 0.1 = 4.4, not the speed asked for.
  BuildPlayer();
  struct Case {
    const char* what;
    float startX;
    float velocityX;
    float movedX;
  } cases[] = {
      // 1.1 units in one step of 0.1: 5 probes of 0.22; the third lands on the strip at x = 20.
      {"third of five probes blocked", 19.4f, 11, 0.44f},
      {"the same towards -x", 21.6f, -11, -0.44f},
      {"nothing in the way", 17, 11, 1.1f},
      {"the first probe blocked", 19.9f, 11, 0},
  };
  for (const Case& c : cases) {
    PlaceAt({c.startX, 0, 5});
    const float speed = walker_->MoveOnMap({c.velocityX, 0, 0}, 0.1f);
    EXPECT_NEAR(Position().x - c.startX, c.movedX, 1e-4) << c.what;
    EXPECT_NEAR(speed, std::fabs(c.movedX) / 0.1f, 1e-3) << c.what;
  }
}

TEST_F(WorldWalkerTest, AStepThatIsNotPositiveOrANonFiniteMoveGoesNowhere) {
  BuildPlayer();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    Vec3 velocity;
    float step;
  } cases[] = {
      {"zero step", {5, 0, 0}, 0},        {"negative step", {5, 0, 0}, -0.1f},
      {"NaN step", {5, 0, 0}, nan},       {"infinite step", {5, 0, 0}, inf},
      {"NaN velocity", {nan, 0, 0}, 0.1f}, {"infinite velocity", {0, 0, -inf}, 0.1f},
      {"overflowing product", {3e38f, 0, 0}, 1e3f},
  };
  // Placed in the air on purpose: if a rejected call still applied gravity, the height or the
  // vertical speed would change. The overflowing case has finite inputs, so the product has to be
  // checked as well.
  PlaceAt({12, 3, 5});
  for (const Case& c : cases) {
    EXPECT_EQ(walker_->MoveOnMap(c.velocity, c.step), 0) << c.what;
    EXPECT_EQ(Position(), (Vec3{12, 3, 5})) << c.what;
    EXPECT_EQ(walker_->VerticalSpeed(), 0) << c.what;
  }
}

// Each half-second step adds 9, and the fourth would reach -36 but stops at -35. The speed is
// updated before the move, so the first step already falls 4.5 units and all five fall 62. On the
// ground the speed is set to a small -3 rather than growing, so a later fall does not start at
// full speed.
TEST_F(WorldWalkerTest, FallingGathersEighteenPerSecondUpToThirtyFiveAndTheGroundHoldsAtThree) {
  BuildPlayer();
  PlaceAt({12, 100, 5});
  std::vector<float> speeds;
  for (int i = 0; i < 5; ++i) {
    walker_->MoveOnMap({}, 0.5f);
    speeds.push_back(walker_->VerticalSpeed());
  }
  EXPECT_EQ(speeds, (std::vector<float>{-9, -18, -27, -35, -35}));
  EXPECT_NEAR(Position().y, 100 - 0.5f * (9 + 18 + 27 + 35 + 35), 1e-3);
  PlaceAt({12, 0.001f, 5});
  walker_->MoveOnMap({}, 0.5f);  // lands
  walker_->MoveOnMap({}, 0.5f);
  EXPECT_EQ(walker_->VerticalSpeed(), -3);
  EXPECT_NEAR(Position().y, 0, 1e-5);
}

// Quarter-unit probes would need 4,000,000 steps for this move. The cap bounds the work, at the
// price of coarser probes that can pass over a narrow obstacle.
TEST_F(WorldWalkerTest, AHugeMoveIsProbedInAtMost4096SubSteps) {
  BuildPlayer();
  PlaceAt({5, 0, 5});
  // 1,000,000 units in 4,096 probes of 244.14: the first lands inside the sector (beyond the strip at x = 20,
  // which finer probes would have stopped at), the second off it.
  walker_->MoveOnMap({1e6f, 0, 0}, 1);
  EXPECT_NEAR(Position().x, 5 + 1e6f / 4096, 0.01);
}

// ---- teleports ----------------------------------------------------------------------------------------------------

TEST_F(WorldWalkerTest, PlaceAtServerSetsTheFeetJustAboveTheGroundAndForgetsTheDestination) {
  // The pending destination must be dropped, or the warrior would walk back towards it after the
  // teleport. With 100 server units to one world unit, offsets of 1500 and 1200 give x = 15 and z
  // = 12.
  BuildPlayer();
  warrior_->GoTo({30, 0, 30}, 0.12f);
  ASSERT_TRUE(walker_->PlaceAtServer({Origin.x + 1500, Origin.y + 1200}));
  EXPECT_NEAR(Position().x, 15, 1e-4);
  EXPECT_NEAR(Position().y, WorldWalker::PlaceLift, 1e-5);
  EXPECT_NEAR(Position().z, 12, 1e-4);
  EXPECT_FALSE(warrior_->HasDestination());
  EXPECT_EQ(walker_->VerticalSpeed(), 0);
  EXPECT_TRUE(player_->GetComponent<Platform::CharacterController>()->Enabled());
}

// A refused teleport changes nothing, and the destination survives too, so the ground has to be
// found before anything is cleared. The last point checks that extreme coordinates are refused in
// the same way.
TEST_F(WorldWalkerTest, PlaceAtServerOffEverySectorLeavesThePlayerWhereItIs) {
  BuildPlayer();
  warrior_->GoTo({30, 0, 30}, 0.12f);
  for (const Platform::Vec2Int point : {Platform::Vec2Int{Origin.x - 500, Origin.y + 100},
                                        Platform::Vec2Int{Origin.x + 30000, Origin.y},
                                        Platform::Vec2Int{INT32_MIN, INT32_MAX}}) {
    EXPECT_FALSE(walker_->PlaceAtServer(point)) << point.x << "," << point.y;
    EXPECT_EQ(Position(), Spawn);
    EXPECT_TRUE(warrior_->HasDestination());
  }
}

// ---- routing ------------------------------------------------------------------------------------------------------

TEST_F(WorldWalkerTest, WalksWithTheKeysAndRunsWithShift) {
  BuildPlayer();
  // Lets the first frame place the camera, which sets the walking direction, then undoes any
  // movement from that frame.
  Frames(1);
  PlaceAt(Spawn);
  Hold(Key::W);
  EXPECT_NEAR(Position().x - Spawn.x, Walk / 60, 1e-4);  // camera yaw 90: forward is +x
  Hold(Key::LeftShift);
  EXPECT_NEAR(Position().x - Spawn.x, (Walk + Run) / 60, 1e-4);
  Keys().Release(Key::W);
  // Both keys are up before the arrow goes down, so the extra distance of one walking frame comes
  // from the arrow alone.
  Keys().Release(Key::LeftShift);
  Hold(Key::UpArrow);
  EXPECT_NEAR(Position().x - Spawn.x, (2 * Walk + Run) / 60, 1e-4);
}

// W stays down throughout, so movement resumes in the first frame after the pause without a new
// press. The click made while paused must set no destination.
TEST_F(WorldWalkerTest, WhilePausedNothingMoves) {
  BuildPlayer();
  walker_->SetPaused(true);
  Keys().Press(Key::W);
  TheMouse().MoveTo(ScreenCentre());
  TheMouse().SetButton(MouseButton::Left, true);
  Frames(3);
  EXPECT_NEAR(Position().x, Spawn.x, 1e-6);
  EXPECT_FALSE(warrior_->HasDestination());
  walker_->SetPaused(false);
  Frames(1);
  EXPECT_GT(Position().x, Spawn.x);
}

TEST_F(WorldWalkerTest, AClickReachesTheOnlineHandlerFirstAndTheGroundOnlyWhenItDeclines) {
  BuildPlayer();
  std::vector<std::string> calls;
  // The handler captures this by reference, so changing it later changes the answer without
  // calling SetOnline again. Null attack and cancel callbacks are accepted.
  bool take = true;
  walker_->SetOnline(
      true,
      [&](Vec2 screen) {
        calls.push_back(std::to_string(static_cast<int>(screen.x)) + "," + std::to_string(static_cast<int>(screen.y)));
        return take;
      },
      nullptr, nullptr);
  Frames(1);  // the camera is placed behind the player
  TheMouse().MoveTo(ScreenCentre());
  TheMouse().SetButton(MouseButton::Left, true);
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"640,360"}));
  EXPECT_FALSE(warrior_->HasDestination());

  take = false;
  TheMouse().SetButton(MouseButton::Left, false);
  Frames(1);
  TheMouse().SetButton(MouseButton::Left, true);
  Frames(1);
  EXPECT_EQ(calls.size(), 2u) << "a held button clicks once";
  EXPECT_TRUE(warrior_->HasDestination());
}

// The right button goes down a frame earlier, so it is already held when the left press is seen.
TEST_F(WorldWalkerTest, AClickWhileTheRightButtonIsHeldIsNotAClick) {
  BuildPlayer();
  std::vector<std::string> calls;
  Online(calls);
  TheMouse().SetButton(MouseButton::Right, true);
  Frames(1);
  TheMouse().SetButton(MouseButton::Left, true);
  Frames(1);
  EXPECT_TRUE(calls.empty());
}

// The attack is started directly on the warrior, so the only call recorded is the cancel caused by
// moving.
TEST_F(WorldWalkerTest, OnlineMovementCancelsTheApproachAndInterruptsTheAttack) {
  BuildPlayer();
  std::vector<std::string> calls;
  Online(calls);
  ASSERT_TRUE(warrior_->Attack());
  Hold(Key::D);
  EXPECT_EQ(calls, (std::vector<std::string>{"cancel"}));
  EXPECT_FALSE(warrior_->IsAttacking());
}

// Three frames with the key down give one "attack down" and two "attack held"; the two frames
// after release add nothing.
TEST_F(WorldWalkerTest, OnlineHeldSpaceTellsTheHandlerOnceThatItWentDown) {
  BuildPlayer();
  std::vector<std::string> calls;
  Online(calls);
  Hold(Key::Space, 3);
  Keys().Release(Key::Space);
  Frames(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"attack down", "attack held", "attack held"}));
  EXPECT_FALSE(warrior_->IsAttacking()) << "online attacks are the handler's";
}

TEST_F(WorldWalkerTest, OfflineSpaceAttacks) {
  BuildPlayer();
  Hold(Key::Space);
  EXPECT_TRUE(warrior_->IsAttacking());
}

TEST_F(WorldWalkerTest, OfflineRAndAFallBelowMinusTwentyGoBackToTheSpawn) {
  BuildPlayer();
  // Position, facing and camera yaw are all disturbed first, so the reset has to restore each of
  // them.
  warrior_->Orbit(100, 0);
  PlaceAt({50, 0, 50});
  player_->SetRotation(Platform::Quat::Identity());
  Hold(Key::R);
  Keys().Release(Key::R);
  EXPECT_NEAR(Vec3::Distance(Position(), Spawn), 0, 1e-3);
  EXPECT_NEAR(player_->Forward().x, 1, 1e-5);
  EXPECT_EQ(warrior_->Yaw(), WarriorPlayer::InitialYaw);

  PlaceAt({-50, -19, 5});  // no ground out there
  Frames(1);
  EXPECT_GT(Position().y, WorldWalker::FallLimit) << "still above the limit";
  EXPECT_LT(Position().y, -19);
  // From rest, falling one unit at 18 per second squared takes about 20 frames, so 40 are ample to
  // cross the limit and come back.
  Frames(40);
  EXPECT_NEAR(Vec3::Distance(Position(), Spawn), 0, 1e-3);
}

// Uses the same fall as the offline test with R held as well. After 40 frames the player is about
// 4 units lower, well past the limit, and x has not moved.
TEST_F(WorldWalkerTest, OnlineNeitherRNorAFallResets) {
  BuildPlayer();
  std::vector<std::string> calls;
  Online(calls);
  PlaceAt({-50, -19, 5});
  Hold(Key::R, 40);
  EXPECT_LT(Position().y, WorldWalker::FallLimit);
  EXPECT_NEAR(Position().x, -50, 1e-4);
}

TEST_F(WorldWalkerTest, WithoutALocalPlayerTheWalkerIsAFreeLookPreview) {
  BuildPlayer(false);
  Platform::SceneObject& view = camera_->Object();
  // With the camera as a child, yaw turns the player and pitch turns only the camera's local
  // rotation. The first mouse position below just sets the starting point for the later drag.
  view.SetParent(player_, false);
  TheMouse().MoveTo({100, 100});
  Frames(1);
  TheMouse().SetButton(MouseButton::Right, true);
  TheMouse().MoveTo({200, 700});  // (100, 600): yaw +15, pitch -90 clamped to -80
  Frames(1);
  const Vec3 forward = Platform::Quat::AngleAxis(90 + 15, Vec3::Up()) * Vec3::Forward();
  EXPECT_NEAR(player_->Forward().x, forward.x, 1e-4);
  EXPECT_NEAR(player_->Forward().z, forward.z, 1e-4);
  EXPECT_EQ(walker_->Pitch(), -WorldWalker::PitchLimit);
  EXPECT_NEAR(Platform::Quat::Angle(view.LocalRotation(), Platform::Quat::AngleAxis(-80, Vec3::Right())), 0, 1e-2);
  // The clamped pitch is what is stored: -80 + 90 gives 10, while continuing from the unclamped
  // -90 would give 0.
  TheMouse().MoveTo({200, 100});  // back down 600: +90 → 10
  Frames(1);
  EXPECT_NEAR(walker_->Pitch(), 10, 1e-4);

  TheMouse().SetButton(MouseButton::Right, false);
  const Vec3 start = Position();
  Hold(Key::W);
  EXPECT_NEAR(Vec3::Distance(Position(), start), WorldWalker::WalkSpeed / 60, 1e-4);
  Hold(Key::LeftShift);
  EXPECT_NEAR(Vec3::Distance(Position(), start), (WorldWalker::WalkSpeed + WorldWalker::RunSpeed) / 60, 1e-4);
}

}  // namespace
}  // namespace Kelvox::World::Testing
