/*
 * Drives the on-screen touch controls through a built interface and checks which elements show,
 * which commands reach the sink and who owns a touch. Tests start from Build, outside the world,
 * or BuildInWorld, and SetWorld switches between the two states. Clicks go through ui_, and the
 * resulting commands collect in commands_, which keeps growing until a test clears it. The menu's
 * open state is read through MobilePanelMotion, so a menu can count as closed while it is still
 * displayed. The last test covers both ways of ending the controls, by Dispose and by plain
 * destruction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "world/MobilePanelMotion.h"
#include "world/TouchFixture.h"

namespace Kelvox::World::Testing {
namespace {

class MobileControlsWorldTest : public TouchFixture {
 protected:
  // Names come out in child order and only direct children of the scroll view are looked at, so
  // comparing the result with a list also checks the order of the entries.
  std::vector<std::string> ShownEntries() {
    std::vector<std::string> shown;
    for (const Element* entry : Named<Platform::ScrollView>("touch-menu-entries").Children()) {
      if (entry->Displayed()) shown.push_back(entry->Name());
    }
    return shown;
  }
  // The menu button toggles, so the menu must be closed before this call; with an open menu the
  // click would close it and the assertion would fail. A failed ASSERT leaves only this helper,
  // not the calling test.
  void OpenMenu() {
    ui_->Click("touch-menu-button");
    ASSERT_TRUE(MobilePanelMotion::IsOpen(&Named("touch-menu")));
  }
  // A touch holding the stick at its top rim.
  int32_t HoldStick() {
    // The y axis flips on the way: a touch one radius above the centre, at offset {0,
    // -StickRadius}, must read as Move {0, 1}, full forward. The returned id is needed later to
    // lift this same finger.
    const int32_t id = Down(StickCentre + Vec2{0, -StickRadius});
    EXPECT_EQ(Next().Move, (Vec2{0, 1}));
    return id;
  }
};

// Walks outside, inside and outside again, so that entering the world is shown to be fully
// reversible for the menu entries.
TEST_F(MobileControlsWorldTest, OutsideTheWorldOnlyTheResetEntryAndTheQuickbarShow) {
  Build();
  for (const char* hidden :
       {"touch-safe", "touch-chat", "touch-pickup", "touch-premium-shop", "touch-side", "touch-potions"}) {
    EXPECT_FALSE(Shown(hidden)) << hidden;
  }
  // Enabled is tested apart from Shown because the two differ here: the quick-bar stays visible
  // outside the world but takes no input.
  EXPECT_FALSE(Named("touch-quick-links").Enabled());
  EXPECT_TRUE(Shown("skill-quickbar"));
  EXPECT_FALSE(Named("skill-quickbar").Enabled());
  EXPECT_EQ(ShownEntries(), (std::vector<std::string>{"touch-open-reset", "toggle", "online-toggle"}));

  controls_->SetWorld(true);
  for (const char* shown : {"touch-safe", "touch-chat", "touch-pickup", "touch-premium-shop", "touch-side",
                            "touch-potions", "skill-quickbar"}) {
    EXPECT_TRUE(Shown(shown)) << shown;
  }
  EXPECT_TRUE(Named("touch-quick-links").Enabled());
  EXPECT_TRUE(Named("skill-quickbar").Enabled());
  std::vector<std::string> inWorld = ShownEntries();
  // The number equals the 14 in-menu buttons of the next test plus "toggle" and "online-toggle". A
  // new menu entry that shows in the world changes it.
  EXPECT_EQ(inWorld.size(), 16u);
  EXPECT_EQ(std::count(inWorld.begin(), inWorld.end(), "touch-open-reset"), 0);
  // Element addresses are compared, so the window must hang directly under the safe area, not
  // deeper inside it.
  EXPECT_EQ(Named("inventory-window").Parent(), &Named("touch-safe"));
  EXPECT_EQ(Named("game-chat").Parent(), &Named("touch-safe"));

  controls_->SetWorld(false);
  EXPECT_EQ(ShownEntries(), (std::vector<std::string>{"touch-open-reset", "toggle", "online-toggle"}));
  EXPECT_FALSE(Shown("touch-safe"));
}

// Several buttons share one command, for example three different ones send Inventory, so each row
// names the button and the command it must produce.
TEST_F(MobileControlsWorldTest, EveryButtonClosesTheMenuReleasesTheTouchesAndSendsItsCommand) {
  BuildInWorld();
  struct Case {
    const char* button;
    Command command;
    // Entries with this flag lie inside the menu, which has to be opened before they can be
    // clicked.
    bool inMenu;
  };
  const std::vector<Case> cases{
      {"touch-quick-character", Command::Character, false},
      {"touch-quick-skills", Command::Skills, false},
      {"touch-quick-inventory", Command::Inventory, false},
      {"touch-quick-quests", Command::Quests, false},
      {"touch-quick-whisper", Command::Whisper, false},
      {"touch-quick-contacts", Command::Friends, false},
      {"touch-supplies", Command::Inventory, false},
      {"touch-side-skills", Command::Skills, false},
      {"touch-emotions", Command::Emotions, false},
      {"touch-pickup", Command::Pickup, false},
      {"touch-chat", Command::Chat, false},
      {"touch-premium-shop", Command::PremiumShop, false},
      {"touch-hp-potion", Command::HpPotion, false},
      {"touch-sp-potion", Command::SpPotion, false},
      {"touch-potions-options", Command::PotionOptions, false},
      {"touch-open-character", Command::Character, true},
      {"touch-open-skills", Command::Skills, true},
      {"touch-open-inventory", Command::Inventory, true},
      {"touch-open-quests", Command::Quests, true},
      {"touch-open-friends", Command::Friends, true},
      {"touch-open-whisper", Command::Whisper, true},
      {"touch-open-guild", Command::Guild, true},
      {"touch-open-pvp", Command::Pvp, true},
      {"touch-open-switchbot", Command::Switchbot, true},
      {"touch-open-gifts", Command::Gifts, true},
      {"touch-open-playershops", Command::PlayerShops, true},
      {"touch-open-alchemy", Command::Alchemy, true},
      {"touch-open-options", Command::Options, true},
      {"touch-open-changecharacter", Command::ChangeCharacter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Commands pile up across rows; without clearing, the second row would see two of them and
    // fail the comparison with a one-element list.
    commands_.clear();
    // The stick is taken before the menu opens and the button is clicked, so a finger is still
    // down when the command runs and its release can be observed.
    const int32_t stick = HoldStick();
    if (c.inMenu) OpenMenu();
    ui_->Click(c.button);
    EXPECT_EQ(commands_, std::vector<Command>{c.command});
    // For rows outside the menu it was never opened, so there these two checks only prove that the
    // click did not open it.
    EXPECT_FALSE(MobilePanelMotion::IsOpen(&Named("touch-menu")));
    EXPECT_FALSE(Named("touch-menu").HasClass(MobileControls::MenuOpenClass));
    EXPECT_FALSE(Named("touch-stick-knob").HasClass(MobileControls::StickHeldClass)) << "the stick was released";
    // The finger lifts only after the control has already let go of it. The next sample must
    // therefore be zero, and the following row can start a new touch on the stick.
    Up(stick);
    EXPECT_EQ(Next().Move, Vec2{}) << "the released touch does not take the stick again";
  }
}

TEST_F(MobileControlsWorldTest, OutsideTheWorldOnlyResetReachesTheSink) {
  Build();
  Element& menu = Named("touch-menu");
  controls_->ShowMenu(true, true);
  // Run is called directly because the matching menu entry is not displayed outside the world. The
  // command is dropped, yet closing the menu still happens.
  controls_->Run(Command::Pvp);
  EXPECT_TRUE(commands_.empty());
  EXPECT_FALSE(MobilePanelMotion::IsOpen(&menu)) << "the menu still closes";
  controls_->Run(Command::Reset);
  EXPECT_EQ(commands_, std::vector<Command>{Command::Reset});

  controls_->SetWorld(true);
  OpenMenu();
  ui_->Click("toggle");
  EXPECT_FALSE(MobilePanelMotion::IsOpen(&menu)) << "the document's own buttons close the menu too";
  // commands_ was not cleared, so the single Reset is the one from before. An equal list proves
  // that "toggle" closed the menu without sending anything.
  EXPECT_EQ(commands_, std::vector<Command>{Command::Reset});
}

TEST_F(MobileControlsWorldTest, TheMenuButtonTogglesAndSetWorldClosesTheMenuAtOnce) {
  BuildInWorld();
  Element& menu = Named("touch-menu");
  Element& safe = Named("touch-safe");
  OpenMenu();
  EXPECT_TRUE(menu.HasClass(MobileControls::MenuOpenClass));
  // The last child is drawn on top, so being at the back of the list means being in front on the
  // screen.
  EXPECT_EQ(safe.Children().back(), &menu) << "an opened menu comes in front of its siblings";
  ui_->Click("touch-menu-button");
  EXPECT_FALSE(MobilePanelMotion::IsOpen(&menu));
  // IsOpen answers from the recorded state and turns false on the click, while the display stays
  // until the fade ends. Code that needs to know whether the menu is still visible must ask
  // Displayed.
  EXPECT_TRUE(menu.Displayed()) << "fading out";
  OpenMenu();
  // The world state does not change here, since it was already true, but the call must still close
  // the menu. No frame runs before the checks, so a fade would leave it displayed.
  controls_->SetWorld(true);
  EXPECT_FALSE(menu.Displayed());
  EXPECT_FALSE(menu.HasClass(MobileControls::MenuOpenClass));
}

TEST_F(MobileControlsWorldTest, CollapsingChangesOnlyTheCollapsedClass) {
  BuildInWorld();
  Element& shortcuts = Named("touch-shortcuts");
  // Pointers are copied before the click, so the later comparison catches children that were
  // removed, replaced or reordered.
  const std::vector<Element*> children(shortcuts.Children().begin(), shortcuts.Children().end());
  ui_->Click("touch-collapse");
  EXPECT_EQ(std::vector<std::string>(shortcuts.Classes().begin(), shortcuts.Classes().end()),
            (std::vector<std::string>{"touch-shortcuts", "touch-shortcuts-collapsed"}));
  EXPECT_EQ(std::vector<Element*>(shortcuts.Children().begin(), shortcuts.Children().end()), children);
  EXPECT_TRUE(Shown("touch-quick-links"));
  EXPECT_TRUE(commands_.empty());
  ui_->Click("touch-collapse");
  EXPECT_FALSE(shortcuts.HasClass(MobileControls::CollapsedClass));
}

TEST_F(MobileControlsWorldTest, ContainsClaimsTheHudButNeverItsContainers) {
  BuildInWorld();
  // Takes the first child, which reaches icons and locks without needing a name for them; the
  // element must have at least one child.
  const auto child = [&](const char* name) { return Named(name).Children()[0]; };
  struct Case {
    const char* what;
    const Element* element;
    bool claimed;
  };
  // Being inside a claimed button is not enough: the icons of a quick link and a slot are claimed,
  // the premium shop's icon is not. Containers stay unclaimed so that touches in the gaps between
  // their buttons are left to the world, and a null element gives false.
  const std::vector<Case> cases{
      {"stick", &Named("touch-stick"), true},
      {"attack", &Named("touch-attack"), true},
      {"pickup", &Named("touch-pickup"), true},
      {"premium shop", &Named("touch-premium-shop"), true},
      {"premium icon", child("touch-premium-shop"), false},
      {"collapse button", &Named("touch-collapse"), true},
      {"quick link icon", child("touch-quick-quests"), true},
      {"dock button", &Named("touch-emotions"), true},
      {"potion count", &Named("touch-sp-count"), true},
      {"quick-bar slot", &Named("slot-2"), true},
      {"slot lock", child("slot-2"), true},
      {"shortcuts", &Named("touch-shortcuts"), false},
      {"dock", &Named("touch-side"), false},
      {"potions", &Named("touch-potions"), false},
      {"quick bar", &Named("skill-quickbar"), false},
      {"safe area", &Named("touch-safe"), false},
      {"knob", &Named("touch-stick-knob"), false},
      {"closed menu entry", &Named("touch-open-guild"), false},
      {"document window", &Named("picker"), false},
      {"nothing", nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(controls_->Contains(c.element), c.claimed) << c.what;

  OpenMenu();
  // The same entry was refused in the table while the menu was closed, so the answer depends on
  // the open state and not on the element alone.
  EXPECT_TRUE(controls_->Contains(&Named("touch-open-guild")));
  EXPECT_TRUE(controls_->Contains(&Named("touch-menu-entries")));
  EXPECT_FALSE(controls_->Contains(&Named("touch-menu"))) << "the menu's own frame";
}

TEST_F(MobileControlsWorldTest, DisposeReleasesEveryHookAndTheTracking) {
  BuildInWorld();
  controls_->Dispose();
  // The second call must do nothing; turning tracking off twice would leave the message that is
  // searched for in the log.
  controls_->Dispose();
  EXPECT_FALSE(Touches().TrackingEnabled());
  EXPECT_FALSE(log_.Contains("more often than on")) << "tracking is turned off once";
  ui_->Click("touch-chat");
  ui_->Click("touch-menu-button");
  ui_->Click("touch-collapse");
  EXPECT_TRUE(commands_.empty());
  EXPECT_FALSE(MobilePanelMotion::IsOpen(&Named("touch-menu")));
  EXPECT_FALSE(Named("touch-shortcuts").HasClass(MobileControls::CollapsedClass));

  // Destroyed without Dispose: the buttons outlive the controls and must not reach them.
  controls_.reset();
  // A fresh runtime is built because the first controls are already unhooked and could not show
  // what destruction alone does.
  runtime_.reset();
  BuildInWorld();
  OpenMenu();
  controls_.reset();
  EXPECT_FALSE(Touches().TrackingEnabled());
  ui_->Click("touch-chat");
  ui_->Click("toggle");
  EXPECT_TRUE(commands_.empty());
  // The click on "toggle" would have closed the menu through a live hook, so a menu that still
  // shows means the hook is gone.
  EXPECT_TRUE(Named("touch-menu").Displayed()) << "nothing closed the menu";
}

}  // namespace
}  // namespace Kelvox::World::Testing
