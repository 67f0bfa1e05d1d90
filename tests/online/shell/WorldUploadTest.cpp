// The world side's position upload (at most every 0.15 s of unscaled time, only on a change, one resting sample)
// with its direction, and the server's corrections of the own position.

#include <gtest/gtest.h>

#include <vector>

#include "WorldPanelFixture.h"
#include "platform/core/Quat.h"

namespace Kelvox::Network::Testing {
namespace {

// Moves the walker by hand, frame by frame, and records which frames produced a position message
// and what it held. Walk drives the sending tests: it shifts the walker, runs 0.1 s and then looks
// for a sent move, so a frame without one adds no entry. The correction tests go the other way,
// delivering server positions and reading where the walker ends up.
class WorldUploadTest : public WorldPanelFixture {
 protected:
  struct Sent {
    int frame;
    int32_t x;
    bool moving;
    uint8_t rotation;
  };
  // Frames of 0.1 s; before each of the first `walking` frames the walker steps one unit (100 server units) east.
  std::vector<Sent> Walk(int walking, int frames) {
    std::vector<Sent> sent;
    for (int frame = 1; frame <= frames; ++frame) {
      if (frame <= walking) walker->Object().SetPosition(walker->Object().Position() + Platform::Vec3{1, 0, 0});
      Frames(1, 0.1);
      if (auto move = SentMove()) sent.push_back({frame, move->X, move->Moving, move->Rotation});
    }
    return sent;
  }
};

TEST_F(WorldUploadTest, WalkingSendsEveryOtherFrameAndOneRestingSampleThenNothing) {
  BuildScene(false);
  Enter();
  walker->Object().SetRotation(Platform::Quat::Euler(0, 90, 0));
  const std::vector<Sent> sent = Walk(6, 30);
  ASSERT_EQ(sent.size(), 5u);
  // With 0.1 s frames, a send in frame 1 blocks frame 2 (0.1 s) and allows frame 3 (0.2 s). The
  // start is x 12800, so six steps of 100 end at 13400. Frame 7 still differs from the 13300 sent
  // before and counts as moving; frame 9 repeats 13400 as the resting sample. The yaw of 90
  // degrees gives 90 / 5 = 18.
  const std::vector<int> frames{1, 3, 5, 7, 9};
  const std::vector<int32_t> xs{12900, 13100, 13300, 13400, 13400};
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].frame, frames[i]);
    EXPECT_EQ(sent[i].x, xs[i]);
    EXPECT_EQ(sent[i].moving, i + 1 < sent.size()) << "only the last sample rests";
    EXPECT_EQ(sent[i].rotation, 18);
  }
}

TEST_F(WorldUploadTest, AStandingPlayerSendsNothingAndADeadOneNothingEither) {
  BuildScene(false);
  Enter();
  EXPECT_TRUE(Walk(0, 20).empty()) << "the entry point counts as sent";
  ReceiveDeath();
  EXPECT_TRUE(Walk(4, 10).empty());
}

TEST(WorldDirectionTest, IsTheYawInFiveDegreeStepsRoundedHalfToEvenWithinOneTurn) {
  // Halves go to the even step: 2.5 / 5 = 0.5 gives 0 and 7.5 / 5 = 1.5 gives 2. A turn has 72
  // steps, so 357.5 / 5 = 71.5 rounds to 72 and must wrap to 0, while -7.5 becomes -2 and wraps to
  // 70.
  const std::vector<std::pair<float, uint8_t>> table{{0, 0},    {2.5f, 0},   {7.5f, 2},  {357.5f, 0}, {-2.5f, 0},
                                                     {-7.5f, 70}, {359, 0}, {92, 18}, {-360, 0},   {725, 1}};
  for (const auto& [yaw, direction] : table) EXPECT_EQ(OnlinePanel::Direction(yaw), direction) << yaw;
}

TEST_F(WorldUploadTest, TheServerMovesThePlayerOnlyWhenMoreThanTenUnitsOff) {
  BuildScene(false);
  Enter();
  const Platform::Vec2Int start{StartX, StartY};
  WorldEvent sync = Event(WorldKind::Sync);
  // The distance is a straight line: 6 and 8 give exactly 10, which is still tolerated. The 11 on
  // one axis below is over the limit and moves the walker.
  sync.X = StartX + 6;
  sync.Y = StartY + 8;
  panel->ReceiveWorld(sync);
  EXPECT_EQ(map->ToServer(walker->Object().Position()), start) << "10 units away";
  sync.X = StartX + 11;
  sync.Y = StartY;
  panel->ReceiveWorld(sync);
  EXPECT_EQ(map->ToServer(walker->Object().Position()), (Platform::Vec2Int{StartX + 11, StartY}));
  EXPECT_TRUE(Walk(0, 6).empty()) << "the corrected point is the server's own: nothing to send back";
}

TEST_F(WorldUploadTest, ACorrectionOffTheMapEndsTheSession) {
  BuildScene(false);
  Enter();
  WorldEvent add = Event(WorldKind::Add);
  // A correction outside the map cannot be applied, so the panel leaves the world, drops its
  // session and shows itself with the reason.
  add.X = add.Y = 900000;
  panel->ReceiveWorld(add);
  EXPECT_FALSE(panel->InWorld());
  EXPECT_EQ(panel->Session(), nullptr);
  EXPECT_EQ(Named<Platform::Label>("online-status").Text(), "Serverul a mutat personajul din afara hărții A1.");
  EXPECT_TRUE(Named("online-panel").Displayed());
}

}  // namespace
}  // namespace Kelvox::Network::Testing
