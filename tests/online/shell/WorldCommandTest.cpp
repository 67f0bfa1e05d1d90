// Server text commands and touch commands on recording panels: the first panel that takes a line, the emotion
// lines, and the touch commands' gating and table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldPanelFixture.h"

namespace Kelvox::Network::Testing {
namespace {

using Command = World::MobileControls::Command;

class WorldCommandTest : public WorldPanelFixture {
 protected:
  // The fakes are filled in before the scene is built, so that the panel is made with them.
  // Entering the world writes to the journal too, and clearing it leaves just what the test
  // causes.
  void EnterRecording(bool touch) {
    fakes.Fill(panels);
    BuildScene(touch);
    Enter();
    fakes.journal.clear();
  }
  // Clears the journal first, so the result holds the calls made for this one line, in order.
  std::vector<std::string> Server(std::string_view line) {
    fakes.journal.clear();
    panel->HandleServerCommand(line);
    return fakes.journal;
  }
  std::vector<std::string> Touch(Command command) {
    fakes.journal.clear();
    panel->InvokeTouchCommand(command);
    return fakes.journal;
  }
};

TEST_F(WorldCommandTest, AServerLineGoesToTheFirstPanelThatTakesIt) {
  EnterRecording(true);
  const std::vector<std::string> all{
      "PremiumShop.Command(gift_open)", "Storage.Command(gift_open)",     "Cube.Command(gift_open)",
      "Gifts.Command(gift_open)",       "PlayerShops.Command(gift_open)", "Pony.Command(gift_open)",
      "Friends.Command(gift_open)",     "Party.Command(gift_open)"};
  // No fake takes the line at first, so it is offered to all eight in turn, which reveals the
  // whole order.
  EXPECT_EQ(Server("gift_open"), all) << "the options take only their own line, between the mount and the friends";
  // Gifts now answers that it took the line. The journal must stop at that fourth entry, with the
  // four panels behind it not asked.
  fakes.Say("Gifts.Command");
  EXPECT_EQ(Server("gift_open"), std::vector<std::string>(all.begin(), all.begin() + 4));
}

TEST_F(WorldCommandTest, EmotionLinesNeedTwoIdsAndALivePlayer) {
  EnterRecording(false);
  struct Case {
    const char* line;
    const char* emotion;
  };
  // Repeated spaces are accepted, signs are not. An id may be 0 and goes up to 4294967295, the
  // largest 32-bit value; one more is refused. "00000000001" is refused although its value is 1,
  // as it has eleven digits where the largest id has ten.
  const std::vector<Case> table{
      {"slap 12 34", "Actors.EmotionCommand(slap, 12, 34)"},
      {"  slap  12   34", "Actors.EmotionCommand(slap, 12, 34)"},
      {"kiss 4294967295 0", "Actors.EmotionCommand(kiss, 4294967295, 0)"},
      {"slap -1 2", nullptr},
      {"slap +1 2", nullptr},
      {"slap 4294967296 1", nullptr},
      {"slap 00000000001 1", nullptr},
      {"slap 1", nullptr},
      {"slap 12 34 56", nullptr},
      {"", nullptr},
  };
  for (const Case& row : table) {
    SCOPED_TRACE(row.line);
    fakes.journal.clear();
    panel->HandleServerCommand(row.line);
    // Other panels may be offered the line as well, so only the entries of Actors are compared.
    const std::vector<std::string> actors = fakes.Lines("Actors.");
    if (row.emotion != nullptr) {
      EXPECT_EQ(actors, std::vector<std::string>{row.emotion});
    } else {
      EXPECT_TRUE(actors.empty());
    }
  }
  ReceiveDeath();
  fakes.journal.clear();
  // The same line produced an emotion in the table above, so being dead is the only difference.
  panel->HandleServerCommand("slap 12 34");
  EXPECT_TRUE(fakes.Lines("Actors.").empty()) << "the dead play no emotion";
}

// One row of the gating table: the state to set up, the command to invoke, and the exact journal
// it must leave, order included.
struct Gate {
  const char* name;
  // Said before the command; "login" opens the login panel, "warp" leaves the world, "dead" kills the player.
  std::vector<const char*> say;
  Command command;
  std::vector<std::string> expected;
};

class WorldTouchGateTest : public WorldCommandTest, public ::testing::WithParamInterface<Gate> {};

TEST_P(WorldTouchGateTest, RunsOnlyWhatItsGateLetsThrough) {
  const Gate& gate = GetParam();
  EnterRecording(true);
  // Three words change the real panel's state. Any other word is passed to the fakes, such as
  // "Chat.Typing", which makes the chat report that it is being typed in.
  for (std::string_view said : gate.say) {
    if (said == "login") {
      panel->Show(true);
    } else if (said == "warp") {
      panel->ReceiveWorld(Event(WorldKind::Warp, 0));
    } else if (said == "dead") {
      ReceiveDeath();
    } else {
      fakes.Say(std::string(said));
    }
  }
  // Setting up the state can write journal lines of its own, which must not count as the
  // command's.
  fakes.journal.clear();
  panel->InvokeTouchCommand(gate.command);
  EXPECT_EQ(fakes.journal, gate.expected);
}

const std::vector<std::string> Nothing{};

// Several rows form pairs that differ in one thing. Death stops Friends but not ChangeCharacter,
// and a showing premium shop stops the bag and the chat but not its own command. While the chat is
// typing, Friends first ends the editing and then toggles, whereas Chat ends it once and does
// nothing more. Reset leaves the journal empty even with no gate closed.
INSTANTIATE_TEST_SUITE_P(
    Table, WorldTouchGateTest,
    ::testing::Values(
        Gate{"Bag", {}, Command::Inventory, {"Inventory.Toggle"}},
        Gate{"OutOfWorld", {"warp"}, Command::Inventory, Nothing},
        Gate{"LoginOpen", {"login"}, Command::Inventory, Nothing},
        Gate{"QuestDialog", {"Actors.DialogOpen"}, Command::Quests, Nothing},
        Gate{"QuestConfirmation", {"Quests.ConfirmOpen"}, Command::Quests, Nothing},
        Gate{"Dead", {"dead"}, Command::Friends, Nothing},
        Gate{"DeadChangesCharacter", {"dead"}, Command::ChangeCharacter,
             {"Chat.Append(1, Se revine la selecția personajelor…, 0)"}},
        Gate{"PremiumShowingBlocksChat", {"PremiumShop.Showing"}, Command::Chat, Nothing},
        Gate{"PremiumShowingBlocksTheBag", {"PremiumShop.Showing"}, Command::Inventory, Nothing},
        Gate{"PremiumShowingLetsItselfThrough", {"PremiumShop.Showing"}, Command::PremiumShop, {"PremiumShop.Open"}},
        Gate{"ChatStartsEditing", {}, Command::Chat, {"Chat.SetEditing(true, false)"}},
        Gate{"ChatEndsEditingWithoutEndingItFirst", {"Chat.Typing"}, Command::Chat, {"Chat.SetEditing(false, false)"}},
        Gate{"OtherCommandsEndEditingFirst", {"Chat.Typing"}, Command::Friends,
             {"Chat.SetEditing(false, false)", "Friends.Toggle"}},
        Gate{"TouchBagWithATradeOpen", {"Inventory.Mobile", "Exchange.IsOpen"}, Command::Inventory,
             {"Exchange.TogglePicker"}},
        Gate{"SpPotion", {}, Command::SpPotion, {"Inventory.UsePotion(true, false)"}},
        Gate{"Pvp", {}, Command::Pvp, {"PlayerActions.ToggleOptions"}},
        Gate{"Guild", {}, Command::Guild, {"Guild.Toggle"}},
        Gate{"Reset", {}, Command::Reset, Nothing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldCommandTest, OnTheDesktopTheTouchOnlyCommandsDoNothing) {
  EnterRecording(false);
  // Guild, for one, toggles its panel under touch in the table above, but must leave no journal
  // line here.
  for (Command command : {Command::Guild, Command::Options, Command::Switchbot, Command::Gifts, Command::PlayerShops,
                          Command::PremiumShop, Command::Alchemy, Command::PotionOptions}) {
    SCOPED_TRACE(static_cast<int>(command));
    EXPECT_TRUE(Touch(command).empty());
  }
  // Skills still works on the desktop, which shows that the silence above comes from the commands
  // and not from a panel that ignores them all.
  EXPECT_EQ(Touch(Command::Skills), std::vector<std::string>{"Skills.Toggle"});
}

}  // namespace
}  // namespace Kelvox::Network::Testing
