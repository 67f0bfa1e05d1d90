/*
 * Checks how Move, Walk and Sync events become a timed run, a snap or nothing. A run is kept as
 * Start, End, Origin and Destination, and End is 0 whenever the actor is not under way. Its length
 * comes from the server's duration, or else from distance and gait, and is held within limits.
 * Attacks and syncs place the actor at once and clear the run, whereas dead actors and targets
 * without ground leave the position as it was.
 */
#include "online/actors/ActorsFixture.h"

namespace Kelvox::Network::Testing {
namespace {

class OnlineActorsMoveTest : public ActorsFixture {
 protected:
  OnlineActorsMoveTest() { Build(); }
};

// Running covers 3.5 a second and walking 1.6, so 3.5 takes 1 s or 3.5 / 1.6 = 2.1875 s. A run of
// 60 would need about 17.1 s and is cut to 12. The server's durations are in milliseconds and pass
// the same limits: 20000 gives 12 s, 10 gives 0.06 s.
TEST_F(OnlineActorsMoveTest, AMoveTakesTheDurationItsDistanceAndGaitGive) {
  struct Case {
    const char* what;
    float distance;
    int32_t duration;
    bool walking;
    double seconds;  // 0: snaps
    const char* clip;
  } cases[] = {
      {"running 3.5", 3.5f, 0, false, 1, "move"},
      {"walking 3.5", 3.5f, 0, true, 2.1875, "walk"},
      {"a server duration", 3.5f, 1500, false, 1.5, "move"},
      {"a long duration is cut to 12 s", 3.5f, 20000, false, 12, "move"},
      {"a short one is raised to 0.06 s", 3.5f, 10, false, 0.06, "move"},
      {"a far run is cut to 12 s", 60, 0, false, 12, "move"},
      {"0.02 snaps", 0.02f, 0, false, 0, "idle"},
  };
  uint32_t vid = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row has an actor of its own, so no gait, clip or run carries over from the row before.
    OnlineActors::Actor& wolf = Added(vid, Wolf, 0, 40, 60);
    if (c.walking) actors->Receive(Valued(WorldKind::Walk, vid, 1));
    // Read before the event, because the run must start at the place and time at which it arrived.
    const Vec3 from = wolf.Object->Position();
    const double now = GameNow();
    actors->Receive(MoveEvent(vid, 40 + c.distance, 60, 0, c.duration));
    if (c.seconds > 0) {
      EXPECT_DOUBLE_EQ(wolf.Start, now);
      EXPECT_NEAR(wolf.End - wolf.Start, c.seconds, 1e-9);
      EXPECT_NEAR(Vec3::Distance(wolf.Origin, from), 0, 1e-5);
      EXPECT_NEAR(wolf.Destination.x, 40 + c.distance, 1e-3);
      EXPECT_NEAR(wolf.Object->Position().x, 40, 1e-3) << "it sets off from where it stood";
      EXPECT_EQ(LastClip(wolf), fmt::format("CrossFade {} 0.08", c.clip));
    } else {
      EXPECT_EQ(wolf.End, 0);
      EXPECT_NEAR(wolf.Object->Position().x, 40 + c.distance, 1e-3) << "snapped";
    }
    ++vid;
  }
}

TEST_F(OnlineActorsMoveTest, WalkSwitchesTheGaitOfAMovingActorAndARaceWithoutWalkRuns) {
  OnlineActors::Actor& wolf = Added(1, Wolf, 0, 40, 60);
  actors->Receive(MoveEvent(1, 45, 60));
  // The clip changes right on the event, without waiting for the next move or tick.
  actors->Receive(Valued(WorldKind::Walk, 1, 1));
  EXPECT_TRUE(wolf.Walking);
  EXPECT_EQ(LastClip(wolf), "CrossFade walk 0.08");
  actors->Receive(Valued(WorldKind::Walk, 1, 0));
  EXPECT_EQ(LastClip(wolf), "CrossFade move 0.08");

  OnlineActors::Actor& ghost = Added(2, Ghost, 1, 40, 70);
  actors->Receive(Valued(WorldKind::Walk, 2, 1));
  // 3.2 at 1.6 a second is 2 s; the running clip does not shorten the run.
  actors->Receive(MoveEvent(2, 43.2f, 70));
  EXPECT_EQ(LastClip(ghost), "CrossFade move 0.08") << "no walk clip: it runs";
  EXPECT_NEAR(ghost.End - ghost.Start, 2, 1e-6) << "at walking speed all the same";
}

TEST_F(OnlineActorsMoveTest, AnAttackSnapsAndPlaysAttackWhichALateStepDoesNotCut) {
  for (int32_t type : {2, 3}) {
    SCOPED_TRACE(type);
    const auto vid = static_cast<uint32_t>(type);
    // The type shifts z to 62 and 63, which keeps the two wolves apart.
    OnlineActors::Actor& wolf = Added(vid, Wolf, 0, 40, 60 + static_cast<float>(type));
    actors->Receive(MoveEvent(vid, 40.5f, 60 + static_cast<float>(type), type));
    EXPECT_EQ(wolf.End, 0);
    EXPECT_NEAR(wolf.Object->Position().x, 40.5f, 1e-3);
    EXPECT_NEAR(wolf.AttackUntil - GameNow(), 0.75, 1e-9);
    EXPECT_EQ(LastClip(wolf), "CrossFade attack 0.08");
    Frames(40, Frame);  // 0.625 s into the 0.75 s clip
    // 0.125 s of the attack is left. A step of 0.01 would otherwise snap and bring up the idle
    // clip.
    actors->Receive(MoveEvent(vid, 40.51f, 60 + static_cast<float>(type), 0));
    EXPECT_EQ(LastClip(wolf), "CrossFade attack 0.08") << "the attack is still due";
    Frames(10, Frame);
  }
  // A race without an attack clip is due for nothing and goes back to idle.
  OnlineActors::Actor& ghost = Added(9, Ghost, 1, 40, 80);
  actors->Receive(MoveEvent(9, 40, 80, 2));
  // With no clip length to add, the attack ends at the moment it starts, so the plain move that
  // follows is free to choose idle.
  EXPECT_DOUBLE_EQ(ghost.AttackUntil, GameNow());
  actors->Receive(MoveEvent(9, 40, 80, 0));
  EXPECT_EQ(LastClip(ghost), "CrossFade idle 0.08");
}

TEST_F(OnlineActorsMoveTest, MovesOfTheDeadAndOntoNoGroundAreDroppedAndSyncStopsARun) {
  OnlineActors::Actor& wolf = Added(1, Wolf, 0, 40, 60);
  // x 300 lies in the gap between the ground sectors, which spans 256 to 512. The sync to the same
  // place is dropped as well.
  actors->Receive(MoveEvent(1, 300, 60));
  EXPECT_EQ(wolf.End, 0) << "no ground there";
  WorldEvent lost = Event(WorldKind::Sync, 1);
  lost.X = ServerX(300);
  lost.Y = ServerY(60);
  actors->Receive(lost);
  EXPECT_NEAR(wolf.Object->Position().x, 40, 1e-3);

  actors->Receive(MoveEvent(1, 46, 60));
  ASSERT_GT(wolf.End, 0);
  // 8 frames are 0.125 s, while 6 at running speed takes about 1.7 s, so the sync arrives in
  // mid-run.
  Frames(8, Frame);
  WorldEvent sync = Event(WorldKind::Sync, 1);
  sync.X = ServerX(50);
  sync.Y = ServerY(61);
  actors->Receive(sync);
  EXPECT_EQ(wolf.End, 0);
  EXPECT_NEAR(wolf.Object->Position().x, 50, 1e-3);
  EXPECT_NEAR(wolf.Object->Position().y, HeightAt(50, 61), 1e-4);
  // If End were still set, this tick would pull the actor back onto the line towards x 46.
  actors->Tick(true);
  EXPECT_NEAR(wolf.Object->Position().x, 50, 1e-3) << "the run does not go on";

  actors->Receive(Event(WorldKind::Dead, 1));
  actors->Receive(MoveEvent(1, 52, 61));
  EXPECT_NEAR(wolf.Object->Position().x, 50, 1e-3);
  EXPECT_EQ(wolf.End, 0);
}

TEST_F(OnlineActorsMoveTest, ANonFiniteAngleKeepsTheYawAndTheRestApplies) {
  OnlineActors::Actor& wolf = Added(1, Wolf, 0, 40, 60);
  // An actor added with NaN has no earlier yaw to keep and faces forward.
  actors->Receive(AddEvent(2, Wolf, 0, 40, 70, 0, std::nanf("")));
  EXPECT_NEAR(Vec3::Distance(actors->Find(2)->Object->Forward(), Vec3::Forward()), 0, 1e-5);
  // Yaw 90 differs from the forward default, so a yaw reset by a bad angle would show. No frame
  // passes in the loop, so each of the three moves starts from x 40.
  actors->Receive(MoveEvent(1, 40, 60, 0, 0, 90));
  for (float angle : {std::nanf(""), INFINITY, -INFINITY}) {
    actors->Receive(MoveEvent(1, 44, 60, 0, 0, angle));
    EXPECT_NEAR(Vec3::Distance(wolf.Object->Forward(), Vec3::Right()), 0, 1e-4);
    EXPECT_GT(wolf.End, 0) << "the move itself applies";
  }
}

}  // namespace
}  // namespace Kelvox::Network::Testing
