/*
 * Exercises the player controller on a small map: movement, camera, ground clicks, actions and the
 * change of race model. Movement tests call Tick with a chosen time step and compare positions,
 * while tests of the camera, the animator and object destruction let whole frames run. The
 * constructor registers its extra pack entries before BuildPlayer, and the race and charge tests
 * load them by race number or resource name. Camera tests work backwards from the camera's
 * position to the pivot it was placed from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimatorOverrideController.h"
#include "world/PlayerFixture.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::Quat;

// The share of the remaining gap the camera closes in one frame of 1/60 s when easing at a rate of
// 12 per second.
constexpr float CameraEase = 0.18126925f;  // 1 − e^(−12 / 60)

class WarriorPlayerTest : public PlayerFixture {
 protected:
  WarriorPlayerTest() {
    // The four profiles differ in what SelectRace and SetWeaponKind can use: race 1 has a model
    // and a mounted combo, race 2 has no model, race 3 adds a sword combo and a fan motion, and
    // race 5 has a model without a strike driver.
    extra_ = [](Platform::PackWriter& w) {
      const json model = {{"name", "Race model"},
                          {"components", {{{"type", "Animator"}, {"fields", {{"controller", kRig}}}},
                                          {{"type", "WarriorStrike"}}}}};
      w.AddJson("models/race", "template", model);
      w.AddJson("models/driverless", "template", {{"name", "Statue"}, {"components", json::array()}});
      // As long as clip/basic, 0.6, but without its events.
      w.AddJson("clip/fan", "clip", {{"length", 0.6}});
      AddData(w, "KelvoxPlayableNinja1", PlayableWarriorProfile::TypeName,
              {{"visual", "models/race"}, {"walkSpeed", 3}, {"runSpeed", 9},
               {"mountedSword", SwordCombatData::MountedResourceName}});
      AddData(w, "KelvoxPlayableSura2", PlayableWarriorProfile::TypeName, {{"walkSpeed", 3}, {"runSpeed", 9}});
      AddData(w, "KelvoxPlayableShaman3", PlayableWarriorProfile::TypeName,
              {{"visual", "models/race"}, {"walkSpeed", 4}, {"runSpeed", 8},
               {"sword", SwordCombatData::ResourceName},
               {"weapons", {{{"kind", "FAN"}, {"baseClips", {"clip/basic"}}, {"clips", {"clip/fan"}}}}}});
      AddData(w, "KelvoxPlayableNinja5", PlayableWarriorProfile::TypeName,
              {{"visual", "models/driverless"}, {"walkSpeed", 3}, {"runSpeed", 9}});
      // Skill 7 once more, as a charge that does not let the player steer, with a camera shake.
      const json charge = {{"duration", 0.5}, {"travel", 10},
                           {"events", {{{"kind", 2}, {"time", 0.0}, {"duration", 0.25}, {"power", 50}}}}};
      // Uses the same skill id in a separate resource, so the standard skill 7 stays available and
      // a test picks one by the name it loads.
      AddData(w, "test/charge", WarriorSkillData::TypeName,
              {{"skills", {{{"id", 7}, {"charge", true}, {"variants", {charge}}}}}});
    };
    BuildPlayer();
  }

  static Platform::AssetRef<PlayableWarriorProfile> Profile(int race) { return PlayableWarriorProfile::Find(race); }
  // The camera's direction from the pivot at the current angles, and the pivot it was placed from.
  Vec3 CameraDirection() const {
    // The pitch is applied first, then the yaw. At pitch 0 and yaw 90, Back turns into -x, which
    // puts the camera behind a player facing +x.
    return Quat::AngleAxis(warrior_->Yaw(), Vec3::Up()) * Quat::AngleAxis(warrior_->Pitch(), Vec3::Right()) *
           Vec3::Back();
  }
  Vec3 CameraPivot() const {
    // Solves camera = pivot + direction × distance for the pivot. It takes CameraDistance, which
    // an obstacle can shorten, and not the zoom's Distance.
    return camera_->Object().Position() - CameraDirection() * warrior_->CameraDistance();
  }
  float Travelled(Vec3 from) const { return Vec3::Distance(Position(), from); }
};

// ---- movement -----------------------------------------------------------------------------------------------------

TEST_F(WarriorPlayerTest, ClickToMoveRunsTowardsTheDestinationAndDropsItWithinReach) {
  struct Case {
    const char* what;
    Vec3 destination;
    float moved;
    bool kept;
  } cases[] = {
      {"3 away: one tick of 0.1 at the run speed 6", {13, 0, 5}, 0.6f, true},
      {"0.5 away: slower than running, the whole way", {10, 0, 5.5f}, 0.5f, true},
      {"0.01 away: within reach, dropped unmoved", {10.01f, 0, 5}, 0, false},
  };
  // In the second case 0.5 within 0.1 s is a speed of 5, below the run speed, so the player lands
  // on the spot without overshooting. The destination is still kept after that tick; the third
  // case shows it dropped when a tick starts within reach. GoTo replaces whatever the previous
  // case left behind.
  for (const Case& c : cases) {
    PlaceAt(Spawn);
    warrior_->GoTo(c.destination, WarriorPlayer::Reach);
    warrior_->Tick(0, 0, false, 0.1f);
    EXPECT_NEAR(Travelled(Spawn), c.moved, 1e-4) << c.what;
    EXPECT_EQ(warrior_->HasDestination(), c.kept) << c.what;
  }
}

TEST_F(WarriorPlayerTest, StickInputAndGettingStuckDropTheDestination) {
  warrior_->GoTo({30, 0, 30}, WarriorPlayer::Reach);
  warrior_->Tick(0, 1, false, 0.1f);  // camera yaw 90: forward input walks along +x
  EXPECT_FALSE(warrior_->HasDestination());
  // The whole walking step goes along x, so none of it is spent heading for the old destination.
  EXPECT_NEAR(Position().x - Spawn.x, Walk * 0.1f, 1e-4);

  // The way to x = 25 crosses the strip. A tick that makes no progress gives the destination up,
  // so the player does not go on pushing against the edge.
  PlaceAt({19.9f, 0, 5});
  warrior_->GoTo({25, 0, 5}, WarriorPlayer::Reach);  // behind the blocked strip
  warrior_->Tick(0, 0, false, 0.1f);
  EXPECT_NEAR(Position().x, 19.9f, 1e-5);
  EXPECT_FALSE(warrior_->HasDestination());
}

TEST_F(WarriorPlayerTest, ABasicAttackHoldsThePlayerAndAMovingSkillLetsItWalk) {
  ASSERT_TRUE(warrior_->Attack());
  warrior_->Tick(0, 1, true, 0.1f);
  // Compared exactly, because an attacking player must not move at all, even with run input.
  EXPECT_EQ(Position(), Spawn);
  warrior_->InterruptAttack();
  EXPECT_FALSE(warrior_->IsAttacking());

  const auto skills = WarriorSkillData::Load();
  // The reference points into the loaded asset, so `skills` has to outlive it.
  const WarriorSkillData::Skill& moving = *skills->Find(7);
  ASSERT_TRUE(warrior_->CastSkill({}, skills, moving, &moving.variants[0], nullptr));
  warrior_->Tick(0, 1, false, 0.1f);
  EXPECT_NEAR(Position().x - Spawn.x, Walk * 0.1f, 1e-4);
  warrior_->InterruptAttack();
  EXPECT_TRUE(warrior_->IsAttacking()) << "a skill is not interrupted by moving";
}

TEST_F(WarriorPlayerTest, AChargeStopsShortOfItsTargetAtTravelOverDuration) {
  const auto data = WarriorSkillData::Load("test/charge");
  const WarriorSkillData::Skill& charge = *data->Find(7);
  // Target 5 units away along -z: travel min(10, 5 − 0.8) = 4.2 at 10 / 0.5 = 20 units per second.
  ASSERT_TRUE(warrior_->CastSkill({0, 0, -5}, data, charge, &charge.variants[0], nullptr));
  EXPECT_NEAR(warrior_->ChargeRemaining(), 4.2f, 1e-5);
  EXPECT_NEAR(player_->Forward().z, -1, 1e-5);
  std::vector<float> steps;
  for (int i = 0; i < 4; ++i) {
    const Vec3 before = Position();
    // Right input at yaw 90 points along -z, the same way as the charge, so any input that leaked
    // through would lengthen the steps measured here.
    warrior_->Tick(1, 0, true, 0.1f);  // input is ignored while the charge runs
    steps.push_back(Travelled(before));
  }
  // At 20 units per second a tick of 0.1 covers 2, so 4.2 is used up as 2, 2 and 0.2. The fourth
  // tick falls within the skill's 0.5 s but has no distance left, and the player stays put.
  EXPECT_NEAR(steps[0], 2, 1e-4);
  EXPECT_NEAR(steps[1], 2, 1e-4);
  EXPECT_NEAR(steps[2], 0.2f, 1e-4);
  EXPECT_NEAR(steps[3], 0, 1e-6);
  EXPECT_NEAR(Position().z, Spawn.z - 4.2f, 1e-4);
  EXPECT_NEAR(Position().x, Spawn.x, 1e-5);

}

TEST_F(WarriorPlayerTest, WhileFishingEveryMoveIsRefusedAndReported) {
  int requests = 0;
  warrior_->FishingActive = true;
  warrior_->FishingMovementRequested = [&] { ++requests; };
  warrior_->GoTo({13, 0, 5}, WarriorPlayer::Reach);
  warrior_->Tick(0, 0, false, 0.1f);
  warrior_->Tick(0, 1, false, 0.1f);
  warrior_->Tick(0, 0, false, 0.1f);  // nothing asked for: nothing reported
  // The destination counts once and the stick input once.
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(Position(), Spawn);
  EXPECT_FALSE(warrior_->HasDestination());
}

TEST_F(WarriorPlayerTest, ThePlayerTurnsAt840DegreesPerSecond) {
  const Quat start = player_->Rotation();
  warrior_->Tick(1, 0, false, 0.05f);  // right input at yaw 90 is -z: a quarter turn
  EXPECT_NEAR(Quat::Angle(start, player_->Rotation()), 42, 0.05);
  warrior_->Tick(1, 0, false, 0.05f);
  EXPECT_NEAR(Quat::Angle(start, player_->Rotation()), 84, 0.05);
  // Two ticks of 42° make 84°, so only 6° of the quarter turn are left. The third tick stops there
  // instead of turning its full 42°.
  warrior_->Tick(1, 0, false, 0.05f);
  EXPECT_NEAR(player_->Forward().z, -1, 1e-5);
}

TEST_F(WarriorPlayerTest, RidingUsesThePonySpeeds) {
  ASSERT_TRUE(warrior_->RidePony(20101));
  EXPECT_TRUE(warrior_->RidingPony());
  for (const auto& [running, speed] : {std::pair{false, WarriorPlayer::PonyWalkSpeed},
                                      std::pair{true, WarriorPlayer::PonyRunSpeed}}) {
    PlaceAt(Spawn);
    warrior_->Tick(0, 1, running, 0.1f);
    EXPECT_NEAR(Travelled(Spawn), speed * 0.1f, 1e-4) << running;
  }
  // An id of 0 means getting off, and it counts as a success.
  ASSERT_TRUE(warrior_->RidePony(0));
  EXPECT_FALSE(warrior_->RidingPony());
}

// ---- camera -------------------------------------------------------------------------------------------------------

TEST_F(WarriorPlayerTest, OrbitWrapsTheYawAndKeepsThePitchBetween8And75) {
  // One unit of drag turns the camera by 0.15°. From the initial 90 the yaw goes to 359, then 369
  // wraps to 9, and then -11 wraps to 349.
  warrior_->Orbit((359 - 90) / 0.15f, 0);
  EXPECT_NEAR(warrior_->Yaw(), 359, 1e-3);
  warrior_->Orbit(10 / 0.15f, 0);
  EXPECT_NEAR(warrior_->Yaw(), 9, 1e-3);
  warrior_->Orbit(-20 / 0.15f, 0);
  EXPECT_NEAR(warrior_->Yaw(), 349, 1e-3);
  // The vertical drag works in reverse, so a negative value raises the pitch. From the minimum of
  // 8, a drag of -20 adds 3° and gives 11.
  warrior_->Orbit(0, -1000);
  EXPECT_EQ(warrior_->Pitch(), WarriorPlayer::MaxPitch);
  warrior_->Orbit(0, 1000);
  EXPECT_EQ(warrior_->Pitch(), WarriorPlayer::MinPitch);
  warrior_->Orbit(0, -20);
  EXPECT_NEAR(warrior_->Pitch(), 11, 1e-4);
}

TEST_F(WarriorPlayerTest, ZoomStepsBy1Point5BetweenFourAndTheLimit) {
  struct Case {
    float amount;
    float distance;
  } cases[] = {{-5, 6.9f}, {-0.5f, 7.65f}, {5, 6.15f}, {1, 4.65f}, {1, 4}, {-100, 5.5f}};
  // The amount is limited to ±1 before it is multiplied by 1.5, and a positive amount moves
  // closer. From 5.4, -5 gives 6.9, -0.5 gives 7.65, 5 gives 6.15 and 1 gives 4.65; the next 1
  // would give 3.15 and stops at 4, and -100 gives 5.5.
  for (const Case& c : cases) {
    warrior_->Zoom(c.amount);
    EXPECT_NEAR(warrior_->Distance(), c.distance, 1e-4) << c.amount;
  }
  // Twenty steps of 1.5 add up to 30, enough to run into the limit from any starting distance.
  for (int i = 0; i < 20; ++i) warrior_->Zoom(-1);
  EXPECT_EQ(warrior_->Distance(), WarriorPlayer::InitialZoomLimit);
  warrior_->SetMobileCameraOptions(true, false);
  for (int i = 0; i < 20; ++i) warrior_->Zoom(-1);
  EXPECT_EQ(warrior_->Distance(), WarriorPlayer::FarZoomLimit);
  warrior_->SetMobileCameraOptions(false, false);
  EXPECT_EQ(warrior_->ZoomLimit(), WarriorPlayer::NearZoomLimit);
  // Lowering the limit pulls the distance in at once, without another Zoom call.
  EXPECT_EQ(warrior_->Distance(), WarriorPlayer::NearZoomLimit);
}

TEST_F(WarriorPlayerTest, TheWideFieldOfViewIs75AndTheCamerasOwnComesBack) {
  const float own = camera_->FieldOfView();
  warrior_->SetMobileCameraOptions(false, true);
  EXPECT_EQ(camera_->FieldOfView(), WarriorPlayer::WideFieldOfView);
  // Asks for the wide view while it is already on. If this call stored the current value as the
  // camera's own, the last check would get 75 back.
  warrior_->SetMobileCameraOptions(true, true);
  EXPECT_EQ(camera_->FieldOfView(), WarriorPlayer::WideFieldOfView);
  warrior_->SetMobileCameraOptions(true, false);
  EXPECT_EQ(camera_->FieldOfView(), own);
}

TEST_F(WarriorPlayerTest, AnObstaclePullsTheCameraInAtOnceAndItEasesBackOut) {
  Frames(1);
  EXPECT_NEAR(warrior_->CameraDistance(), WarriorPlayer::InitialDistance, 1e-5);
  EXPECT_NEAR(Vec3::Distance(CameraPivot(), Spawn + Vec3{0, 1, 0}), 0, 1e-4);
  // The camera looks back along -x here; a wall whose face the 0.22 sphere reaches after 1 unit of travel.
  const float face = Spawn.x - (WarriorPlayer::CameraRadius + CameraDirection().x * -1);
  // The box is 1 thick and centred 0.5 behind `face`, so its near side lies exactly on `face`.
  Platform::BoxCollider& wall = Box("Wall", {face - 0.5f, 1, Spawn.z}, {1, 10, 10});
  Frames(1);
  // The sphere travels 1 unit before it touches the wall, and the camera stays about 0.1 short of
  // that.
  EXPECT_NEAR(warrior_->CameraDistance(), 0.9f, 0.011f);
  const float pulled = warrior_->CameraDistance();
  wall.Object().SetActive(false);
  Frames(1);
  // From about 0.9 towards 5.4 the gap is 4.5, and one frame closes 18% of it, which gives about
  // 1.72.
  EXPECT_NEAR(warrior_->CameraDistance(), pulled + (WarriorPlayer::InitialDistance - pulled) * CameraEase, 1e-4);
  // After 60 more frames e^(−12) of the gap is left, far below the tolerance.
  Frames(60);
  EXPECT_NEAR(warrior_->CameraDistance(), WarriorPlayer::InitialDistance, 1e-3);
  EXPECT_NEAR(Vec3::Distance(CameraPivot(), Spawn + Vec3{0, 1, 0}), 0, 1e-3);
}

TEST_F(WarriorPlayerTest, RidingRaisesTheCameraPivot) {
  ASSERT_TRUE(warrior_->RidePony(20101));
  Frames(1);
  EXPECT_NEAR(CameraPivot().y - Position().y, WarriorPlayer::RidingPivotHeight, 1e-4);
}

TEST_F(WarriorPlayerTest, QuestCameraTakesTheCameraOverWhileItAnswersTrue) {
  bool takeOver = true;
  Platform::Camera* seen = nullptr;
  warrior_->QuestCamera = [&](Platform::Camera& camera) {
    seen = &camera;
    return takeOver;
  };
  camera_->Object().SetPosition({1, 2, 3});
  Frames(1);
  EXPECT_EQ(seen, camera_);
  // The position set by hand survives the frame, so the controller has not placed the camera.
  EXPECT_EQ(camera_->Object().Position(), (Vec3{1, 2, 3}));
  // The callback holds `takeOver` by reference, so the next frame sees the new answer. The camera
  // is then back on its pivot within that one frame.
  takeOver = false;
  Frames(1);
  EXPECT_NEAR(Vec3::Distance(CameraPivot(), Spawn + Vec3{0, 1, 0}), 0, 1e-4);
}

TEST_F(WarriorPlayerTest, ASkillShakeMovesTheCameraByASeededNonNegativeOffsetUntilItEnds) {
  const auto data = WarriorSkillData::Load("test/charge");
  const WarriorSkillData::Skill& skill = *data->Find(7);
  // Rebuilds the position the camera would have without the shake, so subtracting it leaves only
  // the offset, even if the player has moved.
  const auto unshaken = [&] { return Position() + Vec3{0, 1, 0} + CameraDirection() * warrior_->CameraDistance(); };
  // The same seed each run; the skill's event starts a shake of 0.25 s and power 50 (offsets below 0.05). Frames
  // of 1/50 s each fall in a new 60 Hz shake frame, so each draws once.
  const auto run = [&] {
    warrior_->SeedShake(42);
    int shakes = 0;
    // EXPECT is used because gtest's ASSERT macros cannot appear in a function that returns a
    // value.
    EXPECT_TRUE(warrior_->CastSkill({0, 0, 0.5f}, data, skill, &skill.variants[0],
                                    [&](const WarriorSkillData::Event& event) { shakes += event.kind == 2; }));
    std::vector<Vec3> offsets;
    // Ten frames of 0.02 s make 0.2 s, so each sample is taken before the 0.25 s shake ends.
    for (int i = 0; i < 10; ++i) {
      Frames(1, 1.0 / 50);
      offsets.push_back(camera_->Object().Position() - unshaken());
    }
    EXPECT_EQ(shakes, 1) << "the caller still gets the event";
    // Also outlasts the skill's 0.5 s, so the second run can cast again.
    Frames(40);
    EXPECT_NEAR(Vec3::Distance(camera_->Object().Position(), unshaken()), 0, 1e-5) << "ended";
    return offsets;
  };
  const auto first = run();
  const auto second = run();
  bool moved = false;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_NEAR(Vec3::Distance(first[i], second[i]), 0, 1e-5) << i;
    for (const float v : {first[i].x, first[i].y, first[i].z}) {
      EXPECT_GT(v, -1e-5);
      EXPECT_LT(v, 0.05f);
      // Multiplying by 1000 has to give a whole number, so the offsets come in steps of 0.001.
      EXPECT_NEAR(std::round(v * 1000), v * 1000, 1e-2) << "whole thousandths";
      moved = moved || v > 1e-4;
    }
  }
  EXPECT_TRUE(moved);
  // Rules out one offset drawn at the start and held for the whole shake.
  EXPECT_NE(first.front(), first.back()) << "a new offset each 60 Hz frame";
}

// ---- clicks on the ground -----------------------------------------------------------------------------------------

TEST_F(WarriorPlayerTest, AClickMovesOnlyToWalkableGroundOrABridgeModelOverADeck) {
  struct Case {
    const char* what;
    Vec3 target;
    bool bridgeModel;
    bool moves;
    float height;
  } cases[] = {
      {"open ground", {12, 0, 8}, true, true, 0},
      {"the blocked strip", {20.5f, 0, 8}, true, false, 0},
      {"the bridge model's top, 0.2 over the deck", {41, 5.2f, 10}, true, true, 5.2f},
      {"a crate with no deck under it", {30, 2, 10}, true, false, 0},
      {"the deck alone: the ray passes through it to the ground", {41, 5, 10}, false, true, 0},
  };
  Platform::SceneObject* model = &bridgeModel_->Object();
  for (const Case& c : cases) {
    model->SetActive(c.bridgeModel);
    // Without this, a destination from the previous case would make a refused click look accepted.
    warrior_->ClearDestination();
    // The camera is placed above and to the side of the target and aimed at it, so the ray through
    // the screen centre hits the target at a slant.
    Aim(c.target + Vec3{-2, 6, -1}, c.target);
    warrior_->ClickGround(ScreenCentre());
    ASSERT_EQ(warrior_->HasDestination(), c.moves) << c.what;
    if (c.moves) {
      // The destination is read only when one is expected, since it is empty after a refused
      // click.
      EXPECT_NEAR(warrior_->Destination()->y, c.height, 1e-3) << c.what;
    }
  }
  warrior_->ClearDestination();
  Aim({12, 5, 8}, {12, 50, 8});  // the sky
  warrior_->ClickGround(ScreenCentre());
  EXPECT_FALSE(warrior_->HasDestination());
}

// ---- actions ------------------------------------------------------------------------------------------------------

TEST_F(WarriorPlayerTest, AnOnlineAttackFacesItsDirectionAndIsIgnoredWhileOneRuns) {
  warrior_->GoTo({30, 0, 30}, WarriorPlayer::Reach);
  ASSERT_TRUE(warrior_->AttackOnline({0, 0, -2}, [](Vec3, Vec3) { return false; }));
  EXPECT_FALSE(warrior_->HasDestination());
  EXPECT_NEAR(player_->Forward().z, -1, 1e-5);
  // Sets a new destination to show that the refused attack below changes neither the facing nor
  // the destination.
  warrior_->GoTo({30, 0, 30}, WarriorPlayer::Reach);
  EXPECT_FALSE(warrior_->AttackOnline({1, 0, 0}, nullptr));
  EXPECT_NEAR(player_->Forward().z, -1, 1e-5);
  EXPECT_TRUE(warrior_->HasDestination());
}

TEST_F(WarriorPlayerTest, APairedEmotionPlaysItsMotionAndFacesThePartnerOnTheGround) {
  warrior_->GoTo({30, 0, 30}, WarriorPlayer::Reach);
  EXPECT_FALSE(warrior_->PlayPairedEmotion("", {1, 0, 0}));
  EXPECT_FALSE(warrior_->PlayPairedEmotion("kiss_with_sura", {1, 0, 0})) << "no such state";
  // The two refused calls must leave the walk in progress alone; only an emotion that starts drops
  // the destination.
  EXPECT_TRUE(warrior_->HasDestination());
  // The direction has a height of 7, which must be ignored: the player faces (0, 0, -1) and does
  // not tilt upwards.
  ASSERT_TRUE(warrior_->PlayPairedEmotion("slap_hit", {0, 7, -3}));
  EXPECT_FALSE(warrior_->HasDestination());
  EXPECT_NEAR(player_->Forward().z, -1, 1e-5);
  EXPECT_NEAR(player_->Forward().y, 0, 1e-6);
  EXPECT_TRUE(warrior_->IsAttacking());
  // The animator needs a frame to act on the request, and it may still be fading in afterwards.
  Frames(1);
  EXPECT_TRUE(CurrentOrEntering("Base Layer.Warrior Emotion slap_hit"));
  EXPECT_FALSE(warrior_->PlayEmotion("dance1")) << "one action at a time";
}

// ---- race models and weapons --------------------------------------------------------------------------------------

TEST_F(WarriorPlayerTest, SelectRaceSwapsTheModelAndRace0BringsTheScenesBack) {
  EXPECT_TRUE(warrior_->SelectRace(0, nullptr)) << "already race 0";
  EXPECT_EQ(warrior_->Strike(), strike_);
  EXPECT_FALSE(warrior_->SelectRace(2, Profile(2))) << "a profile without a model";
  EXPECT_FALSE(warrior_->SelectRace(4, nullptr)) << "no profile";
  EXPECT_FALSE(warrior_->SelectRace(5, Profile(5))) << "a model without a strike driver";
  // Gives a rejected model time to be destroyed, so the search for "Statue" below would find one
  // that was left behind.
  Frames(1);
  EXPECT_EQ(warrior_->Strike(), strike_);
  EXPECT_TRUE(model_->ActiveSelf());
  EXPECT_EQ(player_->FindChild("Statue"), nullptr);

  // Turns the camera, starts fishing and mounts a pony, so the checks after the switch can tell a
  // reset value from one that was never changed.
  warrior_->Orbit(100, 0);
  warrior_->FishingActive = true;
  ASSERT_TRUE(warrior_->RidePony(20101));
  ASSERT_TRUE(warrior_->SelectRace(1, Profile(1)));
  WarriorStrike* first = warrior_->Strike();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, strike_);
  EXPECT_EQ(first->Object().Name(), WarriorPlayer::ModelName);
  EXPECT_EQ(first->Object().Parent(), player_);
  EXPECT_EQ(warrior_->RiderVisual(), &first->Object());
  EXPECT_FALSE(model_->ActiveSelf());
  EXPECT_EQ(warrior_->Race(), 1);
  EXPECT_EQ(warrior_->WalkSpeed(), 3);
  EXPECT_EQ(warrior_->RunSpeed(), 9);
  EXPECT_FALSE(warrior_->RidingPony());
  EXPECT_FALSE(warrior_->FishingActive);
  EXPECT_EQ(warrior_->Yaw(), WarriorPlayer::InitialYaw);
  EXPECT_NE(first->MountedSword(), nullptr) << "the profile's mounted combo";
  EXPECT_NE(first->GradeClips(), nullptr) << "clip overrides prepared";
  // Selecting the current race again succeeds without building a new model, so the driver is still
  // the same object.
  EXPECT_TRUE(warrior_->SelectRace(1, Profile(1)));
  EXPECT_EQ(warrior_->Strike(), first);

  // A Ref turns false when its object is destroyed, which a raw pointer cannot show. The
  // destruction is checked only after a frame has passed.
  const Platform::Ref<WarriorStrike> firstRef(first);
  ASSERT_TRUE(warrior_->SelectRace(3, Profile(3)));
  Frames(1);
  EXPECT_FALSE(firstRef) << "the previous race model is destroyed";
  const Platform::Ref<WarriorStrike> second(warrior_->Strike());
  EXPECT_EQ(warrior_->WalkSpeed(), 4);

  ASSERT_TRUE(warrior_->SelectRace(0, nullptr));
  Frames(1);
  EXPECT_FALSE(second);
  // The scene's own model was only deactivated while the other races were shown, so the original
  // driver comes back rather than a copy.
  EXPECT_EQ(warrior_->Strike(), strike_);
  EXPECT_TRUE(model_->ActiveSelf());
  EXPECT_EQ(model_->Name(), WarriorPlayer::ModelName);
  EXPECT_EQ(warrior_->WalkSpeed(), Walk);
  EXPECT_EQ(warrior_->RunSpeed(), Run);
  EXPECT_EQ(warrior_->ClassProfile(), nullptr);
}

TEST_F(WarriorPlayerTest, WeaponKindsPickTheProfilesMotionAndTheBasicWeaponsCombo) {
  const auto oneHanded = SwordCombatData::Load(SwordCombatData::MountedResourceName);
  const auto basic = Network::PatchContent::Load<Platform::AnimationClip>("clip/basic");
  // Without a profile or without weapon motions only a sword gets the one-handed combo.
  warrior_->SetWeaponKind("SWORD", oneHanded);
  EXPECT_EQ(strike_->Sword(), oneHanded.Get());
  warrior_->SetWeaponKind("FAN", oneHanded);
  EXPECT_EQ(strike_->Sword(), nullptr);
  // Race 1 has a profile but no weapon motions, so the sword rule for players without a profile
  // still applies.
  ASSERT_TRUE(warrior_->SelectRace(1, Profile(1)));
  warrior_->SetWeaponKind("SWORD", oneHanded);
  EXPECT_EQ(warrior_->Strike()->Sword(), oneHanded.Get());

  // Race 3 fights with fans: the fan gets the profile's sword combo and its clip swap, any other kind neither.
  ASSERT_TRUE(warrior_->SelectRace(3, Profile(3)));
  WarriorStrike& strike = *warrior_->Strike();
  struct Case {
    const char* kind;
    bool combo;
    const char* clip;
  } cases[] = {{"FAN", true, "clip/fan"}, {"SWORD", false, "clip/basic"}, {"BOW", false, "clip/basic"},
               {"FAN", true, "clip/fan"}};
  // FAN comes first and again last, so the cases cover both undoing the swap and applying it again
  // on the same driver.
  for (const Case& c : cases) {
    warrior_->SetWeaponKind(c.kind, oneHanded);
    // For the fan the combo comes from the profile, not from the one-handed combo passed in.
    EXPECT_EQ(strike.Sword(), c.combo ? Profile(3)->sword.Get() : nullptr) << c.kind;
    ASSERT_NE(strike.GradeClips(), nullptr);
    // A clip without a swap is returned as itself, which is why the other kinds expect
    // "clip/basic".
    EXPECT_EQ(strike.GradeClips()->Overriding(basic)->Name(), c.clip) << c.kind;
  }
}

}  // namespace
}  // namespace Kelvox::World::Testing
