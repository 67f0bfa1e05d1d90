// Where the world's pointer goes on recording panels: the scene entry's pointer test and the walker's online
// handlers for taps and the attack control.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldPanelFixture.h"

namespace Kelvox::Network::Testing {
namespace {

// Follows pointer input from the online panel to the recording panels. EnterRecording enters a
// touch scene and clears the journal, so each test sees only the calls its own input causes. Say
// makes a chosen recorder claim an element, take a tap or report itself active, and the journal
// then shows who was asked, in which order, and where the asking stopped.
class WorldPointerTest : public WorldPanelFixture {
 protected:
  void EnterRecording() {
    fakes.Fill(panels);
    BuildScene(true);
    Enter();
    fakes.journal.clear();
  }
};

TEST_F(WorldPointerTest, TheLoginPanelAndThenTheFirstPanelThatClaimsAnElementOwnIt) {
  EnterRecording();
  EXPECT_TRUE(panel->Contains(Named("online-toggle")));
  EXPECT_TRUE(panel->Contains(Named("game-login")));
  EXPECT_TRUE(fakes.journal.empty()) << "the login panel's own elements ask no panel";

  Platform::Element& elsewhere = Root().Add<Platform::Element>("elsewhere");
  // No recorder claims anything until told to, so this first call asks without finding an owner;
  // its lines are cleared before the second.
  EXPECT_FALSE(panel->Contains(elsewhere));
  fakes.Say("Skills.Blocks");
  fakes.journal.clear();
  EXPECT_TRUE(panel->Contains(elsewhere));
  EXPECT_EQ(fakes.journal, (std::vector<std::string>{"Actors.Blocks(elsewhere)", "Inventory.Blocks(elsewhere)",
                                                     "Skills.Blocks(elsewhere)"}));
}

TEST_F(WorldPointerTest, ATapCancelsThePickupWalkThenGoesToTheFirstTaker) {
  EnterRecording();
  // With no taker the tap passes through the whole chain and comes back false. The pickup is
  // cancelled before anyone is asked, so that happens whoever takes the tap.
  EXPECT_FALSE(panel->ClickActor({10, 20}));
  EXPECT_EQ(fakes.journal,
            (std::vector<std::string>{"Inventory.CancelPickup", "Guild.TryBuildingPointer((10, 20))",
                                      "Inventory.PickNpc((10, 20))", "Inventory.Click((10, 20))",
                                      "Actors.Click((10, 20))"}));
  fakes.Say("Inventory.PickNpc");
  fakes.journal.clear();
  EXPECT_TRUE(panel->ClickActor({10, 20}));
  // The last line is the taker's own, so neither Inventory.Click nor Actors.Click was asked after
  // it.
  EXPECT_EQ(fakes.journal.back(), "Inventory.PickNpc((10, 20))");
}

TEST_F(WorldPointerTest, TheAttackControlMinesFishesOrAttacks) {
  EnterRecording();
  panel->AttackActor(true);
  EXPECT_EQ(fakes.journal, (std::vector<std::string>{"Inventory.CancelPickup", "Actors.Attack"}));

  fakes.equippedWeapon = 27400;
  fakes.journal.clear();
  panel->AttackActor(true);
  // The call with false still cancels the pickup but does not toggle fishing again.
  panel->AttackActor(false);
  EXPECT_EQ(fakes.journal,
            (std::vector<std::string>{"Inventory.CancelPickup", "Fishing.Toggle", "Inventory.CancelPickup"}));

  // The weapon from the step before stays equipped, so this also shows that active mining is
  // cancelled before the weapon is considered.
  fakes.Say("Mining.Active");
  fakes.journal.clear();
  panel->AttackActor(true);
  EXPECT_EQ(fakes.journal, (std::vector<std::string>{"Inventory.CancelPickup", "Mining.Cancel"}));

  // Both earlier conditions are undone so that active fishing alone holds back the attack.
  fakes.Say("Mining.Active", false);
  fakes.equippedWeapon = 0;
  fakes.Say("Fishing.Active");
  fakes.journal.clear();
  panel->AttackActor(true);
  EXPECT_EQ(fakes.journal, std::vector<std::string>{"Inventory.CancelPickup"}) << "no attack while fishing";
}

}  // namespace
}  // namespace Kelvox::Network::Testing
