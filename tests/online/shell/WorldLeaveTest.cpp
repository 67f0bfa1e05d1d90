// Leaving the world: a warp (out of world with the panels kept, the walker held), the next entry on the same
// scene (fresh panels), and ClearWorld's resets.

#include <gtest/gtest.h>

#include <string>

#include "WorldPanelFixture.h"
#include "platform/ui/Label.h"

namespace Kelvox::Network::Testing {
namespace {

class WorldLeaveTest : public WorldPanelFixture {
 protected:
  // Counts the quest journals made, as a sign of a fresh set of panels.
  void CountQuestJournals() {
    panels.Quests = [this](auto&&...) -> std::unique_ptr<OnlineQuestsPort> {
      ++questJournals;
      return std::make_unique<OnlineQuestsPort::Null>();
    };
  }
  std::string Status() { return Named<Platform::Label>("online-status").Text(); }
  int questJournals = 0;
};

TEST_F(WorldLeaveTest, AWarpLeavesTheWorldHoldingTheWalkerUntilTheNextEntryBuildsFreshPanels) {
  CountQuestJournals();
  BuildScene(true);
  Enter();
  ASSERT_EQ(questJournals, 1);
  panel->ReceiveWorld(Event(WorldKind::Warp, 0));
  EXPECT_FALSE(panel->InWorld());
  EXPECT_EQ(Status(), "Se încarcă harta…");
  EXPECT_FALSE(picker->TouchControls()->InWorld());
  EXPECT_NE(panel->Session(), nullptr) << "the session stays for the next entry";

  // Out of world: the frame keeps the walker held and events change nothing.
  Frames(3, 0.1);
  EXPECT_TRUE(walker->Paused());
  WorldEvent sync = Event(WorldKind::Sync);
  sync.X = StartX + 500;
  sync.Y = StartY;
  panel->ReceiveWorld(sync);
  EXPECT_EQ(map->ToServer(walker->Object().Position()), (Platform::Vec2Int{StartX, StartY}));
  EXPECT_FALSE(SentMove().has_value());

  Position next = StartPosition();
  next.X = StartX + 1000;
  panel->EnterWorld(next);
  EXPECT_TRUE(panel->InWorld());
  EXPECT_EQ(questJournals, 2);
  EXPECT_TRUE(picker->TouchControls()->InWorld());
  EXPECT_EQ(map->ToServer(walker->Object().Position()), (Platform::Vec2Int{StartX + 1000, StartY}));
  Frames(1, 0.1);
  EXPECT_FALSE(walker->Paused());
}

TEST_F(WorldLeaveTest, ClearWorldPutsTheSceneBackAndForgetsTheCharacter) {
  BuildScene(true);
  Enter();
  WorldEvent guild = Event(WorldKind::GuildName, 0);
  guild.GuildId = 9;
  guild.Text = "Lupii";
  panel->ReceiveWorld(guild);
  ASSERT_EQ(panel->GuildNames().size(), 1u);
  ReceiveDeath();
  ASSERT_TRUE(walker->Paused());

  panel->ClearWorld();
  EXPECT_FALSE(panel->InWorld());
  EXPECT_EQ(panel->OwnVid(), 0u);
  EXPECT_FALSE(walker->Online());
  EXPECT_FALSE(walker->Paused());
  EXPECT_FALSE(picker->TouchControls()->InWorld());
  EXPECT_TRUE(panel->GuildNames().empty());
  EXPECT_EQ(panel->SelectedName(), "");
  EXPECT_EQ(panel->SelectedLevel(), 0);
  // Harmless a second time, and the frame has nothing left to tick.
  panel->ClearWorld();
  Frames(2, 0.1);
}

}  // namespace
}  // namespace Kelvox::Network::Testing
