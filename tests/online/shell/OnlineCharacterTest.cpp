/*
 * Checks how the character sheet turns server events into points, when it says a potion is needed,
 * and how its window opens and closes. The first two tests push stat tables and single points
 * through Receive together with the player's own id, then read the outcome from NeedsPotion and
 * Point. A long enough table has to arrive before a potion can be needed; single points then
 * change that table in place. The last test drives the window, using the quest port it shares with
 * the sheet to fire the sheet's hook from outside.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/shell/OnlineCharacter.h"
#include "online/shell/OnlineInventoryPort.h"
#include "online/shell/OnlineQuestsPort.h"
#include "online/shell/OnlineSkillsPort.h"
#include "platform/ui/Element.h"
#include "protocol/OnlineSession.Shared.h"
#include "protocol/OnlineSession.h"

namespace Kelvox::Network {
namespace {

constexpr uint32_t OwnVid = 42;

class OnlineCharacterTest : public ::testing::Test {
 protected:
  std::unique_ptr<OnlineCharacter> MakeCharacter() {
    return std::make_unique<OnlineCharacter>(document, session, inventory, skills, quests, "Ionel", 12,
                                             "face_warrior");
  }
  // Sets no actor id, and the sheet accepts such a table as the player's own. A test that wants a
  // foreign table fills in Vid afterwards.
  static WorldEvent Stats(std::vector<int64_t> points) {
    return WorldEvent{.Kind = WorldKind::CharacterStats,
                      .Stats = std::make_shared<const std::vector<int64_t>>(std::move(points))};
  }
  static WorldEvent Point(int32_t point, int64_t value, uint32_t vid = 0) {
    return WorldEvent{.Kind = WorldKind::CharacterPoint, .Vid = vid, .Type = point, .Amount = value};
  }

  Platform::Element document{"document"};
  OnlineSession session{std::make_shared<OnlineSession::Shared>()};
  OnlineInventoryPort::Null inventory;
  OnlineSkillsPort::Null skills;
  OnlineQuestsPort::Null quests;
};

// The comparison is strict: with HP 50 a potion is needed at threshold 51 but not at 50. A
// recovery blocks only its own gauge, while HP 0 blocks mana too: the dead case has SP 10 under 99
// and still answers false.
TEST_F(OnlineCharacterTest, APotionIsNeededBelowTheThresholdOnlyWithALiveTableAndNoRecovery) {
  struct Case {
    const char* name;
    bool mana;
    int32_t threshold;
    std::vector<std::pair<int32_t, int64_t>> points;
    bool needed;
  };
  // HP 50 of 100 and SP 10 of 100, no recovery, unless a case says otherwise.
  const Case cases[] = {
      {"hp just below", false, 51, {}, true},
      {"hp at the threshold", false, 50, {}, false},
      {"sp below", true, 11, {}, true},
      {"threshold 0 is off", false, 0, {{OnlineCharacter::Hp, 1}}, false},
      {"dead", true, 99, {{OnlineCharacter::Hp, 0}}, false},
      {"no maximum", false, 99, {{OnlineCharacter::MaxHp, 0}}, false},
      {"negative sp", true, 99, {{OnlineCharacter::Sp, -1}}, false},
      {"hp recovering", false, 99, {{OnlineCharacter::HpRecovery, 1}}, false},
      {"sp recovering", true, 99, {{OnlineCharacter::SpRecovery, 3}}, false},
      {"sp recovery leaves hp", false, 51, {{OnlineCharacter::SpRecovery, 3}}, true},
      {"a point changed alone", false, 21, {{OnlineCharacter::Hp, 20}}, true},
  };
  for (const Case& c : cases) {
    const auto sheet = MakeCharacter();
    OnlineCharacter& character = *sheet;
    std::vector<int64_t> table(OnlineCharacter::TableSize, 0);
    table[OnlineCharacter::Hp] = 50;
    table[OnlineCharacter::MaxHp] = 100;
    table[OnlineCharacter::Sp] = 10;
    table[OnlineCharacter::MaxSp] = 100;
    character.Receive(Stats(table), OwnVid);
    // The overrides land on top of the loaded table. In the last case HP 20 replaces 50, and only
    // that puts it under the threshold of 21.
    for (const auto& [point, value] : c.points) character.Receive(Point(point, value, OwnVid), OwnVid);
    EXPECT_EQ(character.NeedsPotion(c.mana, c.threshold), c.needed) << c.name;
  }
}

TEST_F(OnlineCharacterTest, ShortTablesOtherActorsAndPointsOutsideTheTableAreNoPoints) {
  const auto sheet = MakeCharacter();
  OnlineCharacter& character = *sheet;
  EXPECT_EQ(character.Point(OnlineCharacter::Level), 12);
  EXPECT_FALSE(character.NeedsPotion(false, 99)) << "nothing before the server's points";

  // One entry fewer than the potion check needs. HP 1 of 100 is far below 99, so the length alone
  // makes the answer false.
  std::vector<int64_t> shortTable(OnlineCharacter::PotionPoints - 1, 0);
  shortTable[OnlineCharacter::Hp] = 1;
  shortTable[OnlineCharacter::MaxHp] = 100;
  character.Receive(Stats(shortTable), OwnVid);
  EXPECT_FALSE(character.NeedsPotion(false, 99)) << "a table without the recoveries";
  EXPECT_EQ(character.Point(122), 0) << "the sheet's last point reads 0";

  std::vector<int64_t> table(OnlineCharacter::TableSize, 0);
  table[OnlineCharacter::Hp] = 10;
  table[OnlineCharacter::MaxHp] = 100;
  character.Receive(Stats(table), OwnVid);
  // The baseline for what follows: HP 10 is below 11. Either foreign event would turn the answer
  // false if it were taken, since HP 90 is above the threshold and an all-zero table means HP 0.
  ASSERT_TRUE(character.NeedsPotion(false, 11));
  character.Receive(Point(OnlineCharacter::Hp, 90, OwnVid + 1), OwnVid);
  WorldEvent foreign = Stats(std::vector<int64_t>(OnlineCharacter::TableSize, 0));
  foreign.Vid = OwnVid + 1;
  character.Receive(foreign, OwnVid);
  EXPECT_TRUE(character.NeedsPotion(false, 11)) << "another actor's points";
  // The indices just before and just past the table must be dropped, and reading past the end
  // gives 0, not the 5 that was sent.
  character.Receive(Point(-1, 5), OwnVid);
  character.Receive(Point(static_cast<int32_t>(OnlineCharacter::TableSize), 5), OwnVid);
  EXPECT_EQ(character.Point(static_cast<int32_t>(OnlineCharacter::TableSize)), 0);
  EXPECT_TRUE(character.NeedsPotion(false, 11));
}

TEST_F(OnlineCharacterTest, TheWindowOpensOnEmotionsClosesToTheStatusTabAlsoFromTheQuestJournalAndUnhooksOnDispose) {
  const auto sheet = MakeCharacter();
  OnlineCharacter& character = *sheet;
  character.OpenEmotions();
  EXPECT_TRUE(character.IsOpen());
  EXPECT_EQ(character.Tab(), OnlineCharacter::EmotionsTab);
  character.Toggle();
  EXPECT_FALSE(character.IsOpen());
  character.Toggle();
  EXPECT_TRUE(character.IsOpen());
  EXPECT_EQ(character.Tab(), OnlineCharacter::StatusTab);

  ASSERT_TRUE(quests.OpenedFromCharacter);
  quests.OpenedFromCharacter();
  EXPECT_FALSE(character.IsOpen()) << "a quest entry pressed in the embedded journal closes the window";
  // Reopens the window so that Dispose has something to close.
  character.Toggle();

  character.SetGuild("Lupii");
  EXPECT_EQ(character.GuildName(), "Lupii");
  character.SetGuild(std::nullopt);
  EXPECT_EQ(character.GuildName(), "");

  // The port belongs to the fixture and outlives the sheet, so the hook must be emptied here or it
  // would stay callable after the sheet is gone.
  character.Dispose();
  EXPECT_FALSE(character.IsOpen());
  EXPECT_FALSE(quests.OpenedFromCharacter);
}

}  // namespace
}  // namespace Kelvox::Network
