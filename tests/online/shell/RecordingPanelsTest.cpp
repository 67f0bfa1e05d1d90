#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "online/shell/RecordingPanels.h"
#include "protocol/OnlineSession.Shared.h"
#include "protocol/OnlineSession.h"

namespace Kelvox::Network::Testing {
namespace {

using Lines = std::vector<std::string>;

// The shell holds a Null wherever a panel is missing, so each must stand alone as a complete port.
template <class Port>
constexpr bool UsableNull = std::is_base_of_v<Port, typename Port::Null> && !std::is_abstract_v<typename Port::Null> &&
                            std::is_default_constructible_v<typename Port::Null>;
static_assert(UsableNull<OnlineActorsPort> && UsableNull<OnlineSkillsPort> && UsableNull<OnlineFishingPort> &&
              UsableNull<OnlineMiningPort> && UsableNull<OnlineMobDropsPort> && UsableNull<OnlinePonyPort> &&
              UsableNull<OriginalPlayerTextTailPort>);

class RecordingPanelsTest : public ::testing::Test {
 protected:
  // Fill runs before each test body, since GoogleTest builds a new fixture per test. Panels made
  // in a body are locals and die before the fixture's recording, which they still need because
  // their destruction clears its live pointer.
  RecordingPanelsTest() { recording.Fill(panels); }

  WorldPanels panels;
  RecordingPanels recording;
  Platform::Element document{"document"};
  OnlineSession session{std::make_shared<OnlineSession::Shared>()};
  OnlineActorsPort::Null nullActors;
  OnlineInventoryPort::Null nullInventory;
};

TEST_F(RecordingPanelsTest, CreationNamesTheCollaboratorsAndKeepsTheLivePanelAndWhatItWasHanded) {
  // The party panel keeps this map's address, not a copy, so the map is declared first and
  // outlives the panel.
  std::map<uint32_t, std::string> names{{5, "Ana"}};
  int asked = 0;
  std::vector<std::string> created;
  recording.onCreate = [&](const std::string& panel) { created.push_back(panel); };
  auto chat = panels.Chat(document, session, [] { return std::string("Ionel"); });
  // True on the first call only. Had creation asked it once, the first allowed() below would
  // already be call 2 and answer false.
  auto friends = panels.Friends(document, session, *chat, [&] { return ++asked == 1; });
  auto party = panels.Party(document, session, nullActors, *chat, 77, "Ionel", {}, names);
  auto skills = panels.Skills(document, session, nullActors, nullInventory, 2, true, nullptr, 5);

  // A set function is written as fn, an empty one or a null pointer as none, and a map as its
  // entry count, here names(1).
  EXPECT_EQ(recording.journal, (Lines{"Chat.Create(document, session, fn)",
                                      "Friends.Create(document, session, Chat, fn)",
                                      "Party.Create(document, session, Null, Chat, 77, Ionel, none, names(1))",
                                      "Skills.Create(document, session, Null, Null, 2, true, none, 5)"}));
  EXPECT_EQ(created, (Lines{"Chat", "Friends", "Party", "Skills"}));
  ASSERT_EQ(recording.chat, chat.get());
  EXPECT_EQ(recording.chat->name(), "Ionel");
  ASSERT_EQ(recording.friends, friends.get());
  EXPECT_TRUE(recording.friends->allowed()) << "the predicate itself, asked when called";
  EXPECT_FALSE(recording.friends->allowed());
  EXPECT_FALSE(recording.party->allowed);
  EXPECT_EQ(recording.party->knownNames, &names);
  EXPECT_TRUE(recording.skills->mobile);
  EXPECT_FALSE(recording.chat->mobile);

  // Destroying a panel nulls its live pointer, so a test can tell a closed panel from an open one.
  friends.reset();
  EXPECT_EQ(recording.friends, nullptr);
  auto again = panels.Friends(document, session, *chat, {});
  EXPECT_EQ(recording.friends, again.get()) << "a second entry's panel is the live one";
  EXPECT_EQ(recording.chat, chat.get());
}

TEST_F(RecordingPanelsTest, CallsWriteTheirLinesAndAnswerWhatTheTestSays) {
  auto chest = panels.Chest(document, nullInventory, session);
  auto premium = panels.PremiumShop(document, session, nullInventory, 3, {});
  // Drops the two Create lines, so the expected journal starts with the first call.
  recording.journal.clear();

  chest->Receive(WorldEvent{.Kind = WorldKind::ItemSet, .Vid = 3});
  chest->Tick(true);
  EXPECT_FALSE(chest->Blocks(document));
  EXPECT_FALSE(premium->Command("ShowMeSafeboxPassword"));
  EXPECT_FALSE(premium->Showing());
  // Until Say names a method, its answer is false; Say without a second argument makes it true for
  // the calls that follow.
  recording.Say("Chest.Blocks");
  recording.Say("PremiumShop.Command");
  recording.Say("PremiumShop.Showing");
  EXPECT_TRUE(chest->Blocks(document));
  EXPECT_TRUE(premium->Command("ShowMeSafeboxPassword"));
  EXPECT_TRUE(premium->Showing());
  EXPECT_FALSE(premium->ReceiveQuest(WorldEvent{.Kind = WorldKind::Quest})) << "answers are per call";
  recording.Say("PremiumShop.Command", false);
  EXPECT_FALSE(premium->Command("x"));

  // Showing was asked twice and appears nowhere, while both Blocks calls are listed: repeated
  // calls are not merged.
  EXPECT_EQ(recording.journal,
            (Lines{"Chest.Receive(ItemSet 3)", "Chest.Tick(true)", "Chest.Blocks(document)",
                   "PremiumShop.Command(ShowMeSafeboxPassword)", "Chest.Blocks(document)",
                   "PremiumShop.Command(ShowMeSafeboxPassword)", "PremiumShop.ReceiveQuest(Quest 0)",
                   "PremiumShop.Command(x)"}))
      << "properties answer without a line";
  EXPECT_EQ(recording.Lines("Chest."), (Lines{"Chest.Receive(ItemSet 3)", "Chest.Tick(true)",
                                              "Chest.Blocks(document)", "Chest.Blocks(document)"}));
}

}  // namespace
}  // namespace Kelvox::Network::Testing
