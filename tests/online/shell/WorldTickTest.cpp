// The world side's late tick on recording panels: each panel's tick with its flag, the walker's pause, and the
// automatic potions and loot under all their conditions.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "WorldPanelFixture.h"

namespace Kelvox::Network::Testing {
namespace {

// Runs one frame at a time on the fake panels and checks which ticks they logged and with which
// flag. Tick clears the journal, advances 0.1 s and keeps the lines containing ".Tick", so a
// condition must be set before it is called and shows up in that same frame. EnterRecording does
// not clear the journal; the helpers that read it do so themselves. The derived potion fixture
// reuses the scene setup but filters the journal for potion and pickup calls instead.
class WorldTickTest : public WorldPanelFixture {
 protected:
  void EnterRecording(bool touch) {
    fakes.Fill(panels);
    BuildScene(touch);
    Enter();
  }
  std::vector<std::string> Tick(std::string_view prefix = "") {
    fakes.journal.clear();
    Frames(1, 0.1);
    std::vector<std::string> lines;
    for (const std::string& line : fakes.journal) {
      if (line.find(".Tick") != std::string::npos && line.starts_with(prefix)) lines.push_back(line);
    }
    return lines;
  }
};

// This is the baseline for the table in the next test: alive, in the world and with nothing open,
// every flag that is passed is true. Panels logged without brackets take no flag.
TEST_F(WorldTickTest, EveryPanelTicksInOrderWithItsFlag) {
  EnterRecording(true);
  const std::vector<std::string> expected{
      "Chat.Tick(true)",     "Quests.Tick(true)",     "Minimap.Tick",        "PremiumShop.Tick",
      "Fishing.Tick",        "Mining.Tick",           "Skills.Tick(true)",   "Actors.Tick(true)",
      "Exchange.Tick",       "PlayerActions.Tick(true)", "Friends.Tick(true)", "Party.Tick",
      "Inventory.Tick(true)", "Storage.Tick(true)",   "Cube.Tick(true)",     "Chest.Tick(true)",
      "MobDrops.Tick(true)", "Guild.Tick",            "Switchbot.Tick",      "Gifts.Tick",
      "PlayerShops.Tick",    "Alchemy.Tick(true)",    "Pony.Tick",           "Shop.Tick(true)"};
  EXPECT_EQ(Tick(), expected);
}

TEST_F(WorldTickTest, EachConditionTurnsOffTheFlagsThatReadIt) {
  struct Case {
    const char* name;
    const char* say;
    std::vector<std::string> off;
    std::vector<std::string> on;
  };
  // `off` and `on` hold complete journal lines that must be present after the condition is set.
  // They are samples and not the full list, so a flag that a row leaves out is not checked.
  // Fishing, for example, turns off Skills, Actors and Inventory but leaves PlayerActions on.
  const std::vector<Case> table{
      {"fishing rod", "", {"Skills.Tick(false)"}, {"Inventory.Tick(true)", "Actors.Tick(true)"}},
      {"fishing", "Fishing.Active", {"Skills.Tick(false)", "Actors.Tick(false)", "Inventory.Tick(false)"},
       {"PlayerActions.Tick(true)"}},
      {"mining", "Mining.Active", {"Skills.Tick(false)"}, {"Inventory.Tick(true)"}},
      {"login open", "login", {"Chat.Tick(false)", "Quests.Tick(false)", "Inventory.Tick(false)", "Friends.Tick(false)"},
       {"Actors.Tick(true)", "Storage.Tick(true)"}},
      {"atlas", "Minimap.AtlasOpen", {"Chat.Tick(false)", "Quests.Tick(false)", "Actors.Tick(false)"}, {}},
      {"exchange", "Exchange.IsOpen", {"Chest.Tick(false)", "MobDrops.Tick(false)"}, {"Inventory.Tick(true)"}},
      {"bag open", "Inventory.ViewOpen", {"MobDrops.Tick(false)"}, {"Chest.Tick(true)"}},
      {"dead", "dead", {"Storage.Tick(false)", "Cube.Tick(false)", "Alchemy.Tick(false)", "Shop.Tick(false)"}, {}},
  };
  for (const Case& row : table) {
    SCOPED_TRACE(row.name);
    fakes.journal.clear();
    // The scene is built anew for each row, because death and the open login panel are states of
    // the panel itself and are not undone at the end of the row.
    EnterRecording(true);
    const std::string said = row.say;
    if (said == "login") {
      panel->Show(true);
    } else if (said == "dead") {
      ReceiveDeath();
    } else if (!said.empty()) {
      fakes.Say(said);
    } else {
      // An empty `say` marks the row that depends on the equipped weapon and not on a yes from a
      // fake.
      fakes.equippedWeapon = 27400;
    }
    const std::vector<std::string> ticks = Tick();
    for (const std::string& line : row.off) EXPECT_NE(std::ranges::find(ticks, line), ticks.end()) << line;
    for (const std::string& line : row.on) EXPECT_NE(std::ranges::find(ticks, line), ticks.end()) << line;
    // The answers and the weapon live in the fakes, so they are reset by hand; otherwise a later
    // row would run under two conditions at once.
    fakes.yes.clear();
    fakes.equippedWeapon = 0;
  }
}

TEST_F(WorldTickTest, SevenConditionsHoldTheWalker) {
  EnterRecording(true);
  Tick();
  EXPECT_FALSE(walker->Paused());
  // Six conditions are switched on and off in turn, with a tick after each change, which shows
  // that the pause is worked out again and does not stick. Death is the seventh and comes last
  // because the test has no step that revives the player.
  for (const char* said : {"Actors.DialogOpen", "Quests.ConfirmOpen", "Chat.Typing", "Minimap.AtlasOpen",
                           "PlayerShops.ClassicOpen", "PremiumShop.Showing"}) {
    SCOPED_TRACE(said);
    fakes.Say(said);
    Tick();
    EXPECT_TRUE(walker->Paused());
    fakes.Say(said, false);
    Tick();
    EXPECT_FALSE(walker->Paused());
  }
  ReceiveDeath();
  Tick();
  EXPECT_TRUE(walker->Paused());
}

class WorldPotionTest : public WorldTickTest {
 protected:
  // Both resources at 10 of 100, nothing recovering them.
  void LowOnBoth() {
    WorldEvent stats = Event(WorldKind::CharacterStats);
    // The whole table starts at zero and four entries are filled in. 10 of 100 is 10 percent, well
    // under the limit of 50 that the potion test sets.
    auto points = std::make_shared<std::vector<int64_t>>(OnlineCharacter::TableSize, 0);
    (*points)[OnlineCharacter::Hp] = 10;
    (*points)[OnlineCharacter::MaxHp] = 100;
    (*points)[OnlineCharacter::Sp] = 10;
    (*points)[OnlineCharacter::MaxSp] = 100;
    stats.Stats = points;
    panel->ReceiveWorld(stats);
  }
  std::vector<std::string> Automatic() {
    fakes.journal.clear();
    Frames(1, 0.1);
    std::vector<std::string> lines;
    // Matching on the two call names leaves out Inventory.Tick, which is logged in every frame and
    // would keep the result from ever being empty.
    for (const std::string& line : fakes.Lines("Inventory.")) {
      if (line.starts_with("Inventory.UsePotion") || line.starts_with("Inventory.TickAutoPickup")) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(WorldPotionTest, RunHpBeforeSpAndLootOnlyWhenNothingStandsInTheWay) {
  EnterRecording(true);
  ASSERT_NE(panel->Options(), nullptr);
  LowOnBoth();
  EXPECT_TRUE(Automatic().empty()) << "automatic potions are off";
  // One call for each resource. Until both are made, low points alone must not cause a potion to
  // be used.
  panel->Options()->SetAutoPotion(false, true, 50);
  panel->Options()->SetAutoPotion(true, true, 50);
  panel->Options()->SetAutoLootEnabled(true);
  // The first argument tells the resources apart: false is HP and true is SP. HP goes first, and
  // the pickup follows with the player's name.
  const std::vector<std::string> all{"Inventory.UsePotion(false, true)", "Inventory.UsePotion(true, true)",
                                     "Inventory.TickAutoPickup(Wanderer)"};
  EXPECT_EQ(Automatic(), all);
  for (const char* said : {"login", "Chat.Typing", "Fishing.Active", "Mining.Active", "Exchange.IsOpen",
                           "Inventory.ViewOpen", "options"}) {
    SCOPED_TRACE(said);
    const std::string condition = said;
    if (condition == "login") {
      panel->Show(true);
    } else if (condition == "options") {
      panel->Options()->Toggle();
    } else {
      fakes.Say(condition);
    }
    // One obstacle is enough to stop both potions and the pickup, although the points are still
    // low and the options still on.
    EXPECT_TRUE(Automatic().empty());
    if (condition == "login") {
      panel->Show(false);
    } else if (condition == "options") {
      panel->Options()->Toggle();
    } else {
      fakes.Say(condition, false);
    }
    // The full list returns in the next frame once the obstacle is gone, so nothing is left
    // blocked for the following round of the loop.
    EXPECT_EQ(Automatic(), all);
  }
}

// Without touch there is no options object to switch the automatics on, so low points have no
// effect.
TEST_F(WorldPotionTest, NeverRunOnTheDesktop) {
  EnterRecording(false);
  EXPECT_EQ(panel->Options(), nullptr);
  LowOnBoth();
  EXPECT_TRUE(Automatic().empty());
}

}  // namespace
}  // namespace Kelvox::Network::Testing
