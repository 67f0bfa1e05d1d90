// World events through the panel's own world side, on recording panels writing to one journal: the order, the
// stop rules, the local player's path and the guild line.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WorldPanelFixture.h"
#include "protocol/PlayerAppearance.h"

namespace Kelvox::Network::Testing {
namespace {

// Feeds single world events to the panel and compares the text lines that the fake panels leave in
// fakes.journal. EnterRecording comes first in a test: it installs the fakes, builds the scene,
// enters the world and then drops whatever entering has logged. Route empties the journal before
// it delivers its event, so the lines it returns, and later lookups through fakes.Lines, belong to
// that one event. An event made without an actor id carries the local player's id, 4242, while 99
// stands for somebody else.
class WorldRoutingTest : public WorldPanelFixture {
 protected:
  void EnterRecording(bool touch = true) {
    fakes.Fill(panels);
    BuildScene(touch);
    Enter();
    fakes.journal.clear();
  }
  std::vector<std::string> Route(const WorldEvent& event) {
    fakes.journal.clear();
    panel->ReceiveWorld(event);
    return fakes.journal;
  }
  static bool Has(const std::vector<std::string>& lines, std::string_view line) {
    return std::ranges::find(lines, line) != lines.end();
  }
};

// The comparison is exact, so a panel that is added, dropped or moved in the route fails it. The
// entries ending in 4242 show which panels are also told the local player's id.
TEST_F(WorldRoutingTest, AnotherActorsEventReachesEveryPanelInOrder) {
  EnterRecording();
  const std::vector<std::string> expected{
      "PremiumShop.ReceiveDialog(Move 99)", "PremiumShop.ReceiveQuest(Move 99)", "Chat.Receive(Move 99, 4242)",
      "Quests.Receive(Move 99)",            "Exchange.Receive(Move 99)",         "Fishing.Receive(Move 99)",
      "Mining.Receive(Move 99)",            "Friends.Receive(Move 99)",          "Party.Receive(Move 99)",
      "Inventory.Receive(Move 99, 4242)",   "Storage.Receive(Move 99)",          "Cube.Receive(Move 99)",
      "Chest.Receive(Move 99)",             "MobDrops.Receive(Move 99)",         "Guild.Receive(Move 99, 4242)",
      "Switchbot.Receive(Move 99)",         "PlayerShops.Receive(Move 99, 4242)", "Alchemy.Receive(Move 99)",
      "Pony.Receive(Move 99, 4242)",        "Skills.Receive(Move 99, 4242)",     "Shop.Receive(Move 99)",
      "Actors.Receive(Move 99)"};
  EXPECT_EQ(Route(Event(WorldKind::Move, 99)), expected);
}

TEST_F(WorldRoutingTest, StopRulesEndTheRouteWhereThePartSays) {
  struct Case {
    const char* name;
    WorldKind kind;
    const char* say;
    const char* last;
  };
  // `say` names the question a fake answers with yes during the row; when it is empty, the event
  // kind alone decides where the route ends. `last` is the final journal line expected.
  const std::vector<Case> table{
      {"premium dialog", WorldKind::Dialog, "PremiumShop.ReceiveDialog", "PremiumShop.ReceiveDialog(Dialog 99)"},
      {"premium quest", WorldKind::Quest, "PremiumShop.ReceiveQuest", "PremiumShop.ReceiveQuest(Quest 99)"},
      {"pvp", WorldKind::Pvp, "", "Actors.Receive(Pvp 99)"},
      {"guild land", WorldKind::GuildLand, "", "Guild.RefreshLandAtlas"},
      {"guild name", WorldKind::GuildName, "", "Minimap.GuildLandNameChanged(0)"},
  };
  EnterRecording();
  for (const Case& row : table) {
    SCOPED_TRACE(row.name);
    if (*row.say != '\0') fakes.Say(row.say);
    const std::vector<std::string> lines = Route(Event(row.kind, 99));
    // The answer is withdrawn after the event, so that one row's yes cannot end the route of a
    // later row.
    if (*row.say != '\0') fakes.Say(row.say, false);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), row.last);
    // Inventory is tenth in the full order above. Its absence shows that the route really was cut,
    // not just that the last line happened to match.
    EXPECT_FALSE(Has(lines, "Inventory.Receive(" + std::string(WorldKindName(row.kind)) + " 99, 4242)"));
  }
  // Pvp goes to the actors alone, after the premium shop's two looks.
  EXPECT_EQ(Route(Event(WorldKind::Pvp, 99)).size(), 3u);
}

TEST_F(WorldRoutingTest, TheLocalPlayersEventsTakeTheLocalPathAndIdZeroTheActorsToo) {
  EnterRecording();
  // Id 0 reaches both entry points of the actors. The own id 4242 below differs: a move with it
  // reaches ReceiveLocalPlayer and must not reach Receive as well.
  const auto zero = Route(Event(WorldKind::Move, 0));
  EXPECT_TRUE(Has(zero, "Actors.ReceiveLocalPlayer(Move 0)"));
  EXPECT_TRUE(Has(zero, "Actors.Receive(Move 0)"));
  const auto own = Route(Event(WorldKind::Move));
  EXPECT_TRUE(Has(own, "Actors.ReceiveLocalPlayer(Move 4242)"));
  EXPECT_FALSE(Has(own, "Actors.Receive(Move 4242)"));
  // Fly with the own id takes both paths, unlike Move, and the general Receive is the last call of
  // the route.
  const auto fly = Route(Event(WorldKind::Fly));
  EXPECT_EQ(fly.back(), "Actors.Receive(Fly 4242)");
  EXPECT_TRUE(Has(fly, "Actors.ReceiveLocalPlayer(Fly 4242)"));
}

TEST_F(WorldRoutingTest, TheOwnNameLevelAndGuildReachTheNamePlate) {
  EnterRecording();
  fakes.pkMode = 2;
  WorldEvent name = Event(WorldKind::Name);
  name.Text = "Wanderer";
  name.Value = 12;
  name.GuildId = 9;
  Route(name);
  // Guild 9 has no known name yet, so the plate gets the placeholder Noname until a GuildName
  // event for the same id arrives.
  EXPECT_EQ(fakes.Lines("TextTail."),
            (std::vector<std::string>{"TextTail.SetName(Wanderer)", "TextTail.SetLevel(12)", "TextTail.SetGuild(Noname)"}));
  EXPECT_EQ(panel->OwnGuild(), 9u);

  // The guild's name arrives: the plate learns it.
  WorldEvent guild = Event(WorldKind::GuildName, 0);
  guild.GuildId = 9;
  guild.Text = "Lupii";
  Route(guild);
  EXPECT_EQ(fakes.Lines("TextTail."), std::vector<std::string>{"TextTail.SetGuild(Lupii)"});

  // An appearance without a record changes nothing on the plate and keeps the guild.
  Route(Event(WorldKind::Appearance));
  EXPECT_TRUE(fakes.Lines("TextTail.").empty());
  EXPECT_EQ(panel->OwnGuild(), 9u);
  WorldEvent appearance = Event(WorldKind::Appearance);
  appearance.Appearance = std::make_shared<PlayerAppearance>();
  // The default record brings no name, level or guild line to the plate. The 2 comes from
  // fakes.pkMode, set at the start of the test, and not from the event.
  Route(appearance);
  EXPECT_EQ(fakes.Lines("TextTail."), std::vector<std::string>{"TextTail.SetPvpMode(2)"});

  // Leaving the guild hides the line.
  WorldEvent left = Event(WorldKind::Guild);
  Route(left);
  EXPECT_EQ(fakes.Lines("TextTail."), std::vector<std::string>{"TextTail.SetGuild(none)"});
}

TEST_F(WorldRoutingTest, OutOfWorldOnlyTheWarpCounts) {
  EnterRecording();
  // The first warp takes the panel out of the world, which is why the move after it leaves the
  // journal empty.
  Route(Event(WorldKind::Warp, 0));
  EXPECT_EQ(fakes.journal, std::vector<std::string>{"Actors.CancelApproach"});
  EXPECT_TRUE(Route(Event(WorldKind::Move, 99)).empty());
  EXPECT_TRUE(Route(Event(WorldKind::Warp, 0)).size() == 1u) << "a second warp only holds the walker again";
}

}  // namespace
}  // namespace Kelvox::Network::Testing
