// Which panels world entry makes, in which order and with what, the wiring between them, and the order they go
// in, on recording panels.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WorldPanelFixture.h"
#include "online/shell/QuestInstruction.h"

namespace Kelvox::Network::Testing {
namespace {

// Reads the life of the world's panels from a journal that the recording panels write.
// EnterRecording puts the recorders into the panel table and enters the world; creations, calls
// and disposals then appear in the journal in the order they happen, and Say sets what a recorder
// answers. The tests clear the journal before the step they examine, because it outlives the
// runtime and would still hold earlier lines.
class WorldPanelSetTest : public WorldPanelFixture {
 protected:
  void EnterRecording(bool touch) {
    // The table must be filled before BuildScene, which passes it to the panel; left empty it
    // would give null objects that record nothing.
    fakes.Fill(panels);
    BuildScene(touch);
    Enter();
  }
  // The panels in the order of their creation.
  std::vector<std::string> Created() const {
    std::vector<std::string> names;
    for (const std::string& line : fakes.journal) {
      // Keeps what stands before the mark, so "Party.Create(root, session, ...)" gives "Party";
      // other journal lines are skipped.
      const size_t at = line.find(".Create");
      if (at != std::string::npos) names.push_back(line.substr(0, at));
    }
    return names;
  }
  std::vector<std::string> Disposed() const {
    std::vector<std::string> names;
    for (const std::string& line : fakes.journal) {
      // Eight is the length of ".Dispose": "TextTail.Dispose" has 16 characters and leaves
      // "TextTail".
      if (line.ends_with(".Dispose")) names.push_back(line.substr(0, line.size() - 8));
    }
    return names;
  }
};

TEST_F(WorldPanelSetTest, TheDesktopMakesTheBothLayoutSetInOrderAndTouchAddsItsOwn) {
  EnterRecording(false);
  EXPECT_EQ(Created(), (std::vector<std::string>{"TextTail", "Actors", "Inventory", "Skills", "Shop", "Quests", "Chat",
                                                 "Exchange", "Friends", "Party", "Minimap", "PlayerActions", "Fishing",
                                                 "Mining"}));
  EXPECT_EQ(panel->Options(), nullptr);
  ASSERT_NE(panel->CharacterSheet(), nullptr);

  // The first run's creations are still in the journal and would be counted with the touch set.
  // Touch adds eleven panels, all between Exchange and Friends, making 25 instead of 14.
  fakes.journal.clear();
  EnterRecording(true);
  EXPECT_EQ(Created(), (std::vector<std::string>{"TextTail", "Actors", "Inventory", "Skills", "Shop", "Quests", "Chat",
                                                 "Exchange", "Storage", "Cube", "Chest", "MobDrops", "PremiumShop",
                                                 "Guild", "Switchbot", "Gifts", "PlayerShops", "Alchemy", "Pony",
                                                 "Friends", "Party", "Minimap", "PlayerActions", "Fishing", "Mining"}));
  EXPECT_NE(panel->Options(), nullptr);
}

TEST_F(WorldPanelSetTest, PanelsAreMadeWithWhatTheyReadAndWiredToEachOther) {
  EnterRecording(true);
  // Returns the whole creation line with its arguments, or an empty string when the panel was not
  // made, so the comparison fails instead of reading past the end.
  const auto created = [&](std::string_view panelName) {
    const auto found = std::ranges::find_if(fakes.journal, [&](const std::string& line) {
      return line.starts_with(std::string(panelName) + ".Create");
    });
    return found != fakes.journal.end() ? *found : std::string();
  };
  // A panel can only be given panels that already exist, which is why PlayerActions is made after
  // the six it names. Guild is among them and belongs to the touch set, hence the touch entry
  // above.
  EXPECT_EQ(created("PlayerActions"),
            "PlayerActions.Create(root, Actors, session, Chat, Exchange, Friends, Party, Guild, fn)");
  EXPECT_EQ(created("Party"), "Party.Create(root, session, Actors, Chat, 4242, Wanderer, fn, names(0))");
  EXPECT_EQ(fakes.journal.front().substr(0, 16), "TextTail.Create(");
  EXPECT_NE(std::ranges::find(fakes.journal, "Actors.SetQuestInventory(Inventory)"), fakes.journal.end());

  // The chat's server lines reach the panel's command dispatch.
  ASSERT_NE(fakes.chat, nullptr);
  fakes.journal.clear();
  fakes.chat->ServerCommand("PartyHealReady");
  EXPECT_EQ(fakes.Lines("Party."), std::vector<std::string>{"Party.Command(PartyHealReady)"});

  // The registry's party test is the party's.
  ASSERT_NE(fakes.actors, nullptr);
  EXPECT_FALSE(fakes.actors->IsPartyMember(7));
  // The same question about the same vid changes its answer after entry, so the registry asks the
  // party each time instead of keeping an earlier result.
  fakes.Say("Party.IsMember");
  EXPECT_TRUE(fakes.actors->IsPartyMember(7));

  // A quest button goes to the premium shop's letter first and to the journal only when it is not taken.
  QuestInstruction instruction;
  instruction.Name = "QUESTBUTTON";
  fakes.journal.clear();
  fakes.actors->QuestJournalCommand(instruction);
  EXPECT_EQ(fakes.journal, (std::vector<std::string>{"PremiumShop.ReceiveQuestLetter(QUESTBUTTON)",
                                                     "Quests.ReceiveScript(QUESTBUTTON)"}));
  fakes.Say("PremiumShop.ReceiveQuestLetter");
  fakes.journal.clear();
  fakes.actors->QuestJournalCommand(instruction);
  EXPECT_EQ(fakes.journal, std::vector<std::string>{"PremiumShop.ReceiveQuestLetter(QUESTBUTTON)"});
}

TEST_F(WorldPanelSetTest, LeavingDisposesInItsOrderAndAnEntryDisposesThePreviousPanelsFirst) {
  EnterRecording(true);
  // This is not the creation order reversed: Actors is made second yet goes eighth. PlayerActions
  // and Party go before the panels they were made with, and Chat and Quests go last.
  const std::vector<std::string> order{"Minimap",     "Fishing", "Mining",     "PlayerActions", "Friends",
                                       "Party",       "Exchange", "Actors",    "Shop",          "Storage",
                                       "PremiumShop", "Cube",    "Chest",      "MobDrops",      "Guild",
                                       "Switchbot",   "Gifts",   "PlayerShops", "Alchemy",      "Pony",
                                       "Inventory",   "Skills",  "TextTail",   "Chat",          "Quests"};
  fakes.journal.clear();
  panel->EnterWorld(StartPosition());
  // With no creation in the journal the search below would stop at the end and the order check
  // would pass without proving anything.
  ASSERT_FALSE(Created().empty());
  EXPECT_EQ(Disposed(), order);
  const auto lastDisposal = std::ranges::find_if(fakes.journal.rbegin(), fakes.journal.rend(), [](const std::string& line) {
    return line.ends_with(".Dispose");
  });
  const auto firstCreation = std::ranges::find_if(fakes.journal, [](const std::string& line) {
    return line.find(".Create") != std::string::npos;
  });
  // The reverse iterator's base is one past the last disposal. With 25 disposals at 0 to 24 and
  // the first creation at 25, this compares 25 < 26; a creation at 24 before a disposal at 25
  // would give 26 < 25 and fail.
  EXPECT_LT(std::distance(fakes.journal.begin(), lastDisposal.base()),
            std::distance(fakes.journal.begin(), firstCreation) + 1)
      << "all go before the first is made";

  fakes.journal.clear();
  panel->ClearWorld();
  EXPECT_EQ(Disposed(), order);
  EXPECT_EQ(fakes.actors, nullptr) << "the panels are gone";
  EXPECT_EQ(fakes.inventory, nullptr);
}

}  // namespace
}  // namespace Kelvox::Network::Testing
