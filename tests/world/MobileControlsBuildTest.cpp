/*
 * Checks what the touch controls build over a UI document: the element tree, the texts and
 * tooltips, and how the build copes when the document lacks an element it normally takes in.
 * Snapshot walks the tree from the safe container and turns it into rows of text, which the first
 * test compares with a full list. The second test looks elements up by name. The third builds anew
 * for each missing element and then drives the stick and the menu to show that the rest still
 * works.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Touchscreen.h"
#include "platform/ui/ScrollView.h"
#include "world/TouchFixture.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::PickingMode;

// One row per element: the element that lists it among its children (by name, or "." and its first class when
// unnamed), its name, classes and picking.
std::string Label(const Element* e) {
  // A null parent gives "-", and an element with neither name nor class gives "?". The empty check
  // comes before front(), which is undefined on an empty list.
  if (e == nullptr) return "-";
  if (!e->Name().empty()) return e->Name();
  return e->Classes().empty() ? "?" : "." + e->Classes().front();
}

// Walks depth first: an element's row comes before those of its children, and siblings keep their
// order. Each call passes its element on as the parent of the next level, so a row shows both what
// the element is and where it hangs.
void Collect(const Element* parent, const Element& element, std::vector<std::string>& rows) {
  // An unnamed element leaves its own name empty, hence the two spaces in "touch-collapse >
  // [touch-shortcut-icon touch-chevron-icon] ignore". As a parent it appears by its first class
  // instead, as in ".touch-portrait > touch-player-level".
  rows.push_back(fmt::format("{} > {} [{}] {}", Label(parent), element.Name(), fmt::join(element.Classes(), " "),
                             element.Picking() == PickingMode::Ignore ? "ignore" : "pick"));
  for (const Element* child : element.Children()) Collect(&element, *child, rows);
}

class MobileControlsBuildTest : public TouchFixture {
 protected:
  // Starts with the container's real parent, so the first row also proves where the container was
  // put: under the element named document.
  std::vector<std::string> Snapshot() {
    std::vector<std::string> rows;
    Element& safe = Named(MobileControls::SafeName);
    Collect(safe.Parent(), safe, rows);
    return rows;
  }
  // Gives the entries in child order, both the menu's own and those taken over from the document,
  // such as toggle.
  std::vector<std::string> MenuEntryNames() {
    std::vector<std::string> names;
    for (const Element* entry : Named<Platform::ScrollView>("touch-menu-entries").Children()) {
      names.push_back(entry->Name());
    }
    return names;
  }
};

TEST_F(MobileControlsBuildTest, BuildsEveryElementInOrderAndPullsInTheDocumentWindows) {
  Build();
  // Rows are compared in order, so moving an element among its siblings, reordering its classes or
  // changing its picking fails the test. Containers such as touch-shortcuts ignore picking while
  // the buttons in them are picked, so the container itself does not catch a touch that falls
  // between two buttons. The elements toggle, online-toggle, skill-quickbar and player-health
  // belong to the document and appear here at their new places, the two toggles among the menu's
  // entries.
  const std::vector<std::string> expected{
      "document > touch-safe [touch-safe] ignore",
      "touch-safe > touch-shortcuts [touch-shortcuts] ignore",
      "touch-shortcuts > touch-collapse [touch-disc touch-shortcut] pick",
      "touch-collapse >  [touch-shortcut-icon touch-chevron-icon] ignore",
      "touch-shortcuts > touch-quick-links [touch-quick-links] ignore",
      "touch-quick-links > touch-quick-character [touch-disc touch-shortcut] pick",
      "touch-quick-character >  [touch-shortcut-icon touch-helmet-icon] ignore",
      "touch-quick-links > touch-quick-skills [touch-disc touch-shortcut] pick",
      "touch-quick-skills >  [touch-shortcut-icon touch-weapons-icon] ignore",
      "touch-quick-links > touch-quick-inventory [touch-disc touch-shortcut] pick",
      "touch-quick-inventory >  [touch-shortcut-icon touch-chest-icon] ignore",
      "touch-quick-links > touch-quick-quests [touch-disc touch-shortcut] pick",
      "touch-quick-quests >  [touch-shortcut-icon touch-quests-icon] ignore",
      "touch-quick-links > touch-quick-whisper [touch-disc touch-shortcut] pick",
      "touch-quick-whisper >  [touch-shortcut-icon touch-chat-icon] ignore",
      "touch-quick-links > touch-quick-contacts [touch-disc touch-shortcut] pick",
      "touch-quick-contacts >  [touch-shortcut-icon touch-contacts-icon] ignore",
      "touch-shortcuts > touch-menu-button [touch-disc touch-shortcut] pick",
      "touch-menu-button >  [touch-shortcut-icon touch-menu-icon] ignore",
      "touch-safe > touch-side [touch-side] ignore",
      "touch-side > touch-supplies [touch-disc touch-shortcut] pick",
      "touch-supplies >  [touch-shortcut-icon touch-dock-art touch-dock-inventory] ignore",
      "touch-supplies >  [touch-dock-caption] ignore",
      "touch-side > touch-side-skills [touch-disc touch-shortcut] pick",
      "touch-side-skills >  [touch-shortcut-icon touch-dock-art touch-dock-skills] ignore",
      "touch-side-skills >  [touch-dock-caption] ignore",
      "touch-side > touch-emotions [touch-disc touch-shortcut] pick",
      "touch-emotions >  [touch-shortcut-icon touch-dock-art touch-dock-emotions] ignore",
      "touch-emotions >  [touch-dock-caption] ignore",
      "touch-side > touch-pickup [touch-disc touch-shortcut] pick",
      "touch-pickup >  [touch-shortcut-icon touch-dock-art touch-dock-pickup] ignore",
      "touch-pickup >  [touch-dock-caption] ignore",
      "touch-side > touch-chat [touch-disc touch-shortcut] pick",
      "touch-chat >  [touch-shortcut-icon touch-dock-art touch-dock-chat] ignore",
      "touch-chat >  [touch-dock-caption] ignore",
      "touch-safe > touch-stick [touch-stick] pick",
      "touch-stick > touch-stick-knob [touch-stick-knob] ignore",
      "touch-safe > touch-combat [touch-combat] ignore",
      "touch-combat > touch-attack [touch-attack touch-disc] pick",
      "touch-combat > skill-quickbar [] ignore",
      "skill-quickbar > slot-1 [touch-empty-slot] pick",
      "slot-1 >  [touch-lock] ignore",
      "skill-quickbar > slot-2 [touch-empty-slot] pick",
      "slot-2 >  [touch-lock] ignore",
      "skill-quickbar > slot-3 [touch-empty-slot] pick",
      "slot-3 >  [touch-lock] ignore",
      "touch-safe > touch-premium-shop [touch-disc touch-shortcut] pick",
      "touch-premium-shop >  [touch-shortcut-icon touch-diamond-icon] ignore",
      "touch-safe > touch-potions [touch-potions] ignore",
      "touch-potions > touch-hp-potion [touch-disc touch-shortcut touch-hp-potion] pick",
      "touch-hp-potion >  [touch-shortcut-icon touch-potion-icon] ignore",
      "touch-hp-potion > touch-hp-caption [touch-potion-caption] ignore",
      "touch-hp-potion >  [touch-potion-status] ignore",
      "touch-hp-potion > touch-hp-count [touch-potion-count] ignore",
      "touch-potions > touch-sp-potion [touch-disc touch-shortcut touch-sp-potion] pick",
      "touch-sp-potion >  [touch-shortcut-icon touch-potion-icon] ignore",
      "touch-sp-potion > touch-sp-caption [touch-potion-caption] ignore",
      "touch-sp-potion >  [touch-potion-status] ignore",
      "touch-sp-potion > touch-sp-count [touch-potion-count] ignore",
      "touch-potions > touch-potions-options [] pick",
      "touch-safe > touch-menu [touch-menu original-board] pick",
      "touch-menu > touch-menu-entries [social-list] pick",
      "touch-menu-entries > touch-open-character [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-skills [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-inventory [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-quests [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-friends [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-whisper [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-guild [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-pvp [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-switchbot [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-gifts [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-playershops [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-alchemy [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-options [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-reset [touch-menu-entry] pick",
      "touch-menu-entries > toggle [touch-menu-entry] pick",
      "touch-menu-entries > touch-open-changecharacter [touch-menu-entry] pick",
      "touch-menu-entries > online-toggle [touch-menu-entry] pick",
      "touch-safe > picker [] pick",
      "touch-safe > online-panel [] pick",
      "touch-safe > player-health [] pick",
      "player-health > touch-vitals-backplate [touch-vitals-backplate] ignore",
      "player-health > hp-gauge [] pick",
      "player-health > touch-frame-rate [] ignore",
      "player-health >  [touch-portrait] ignore",
      ".touch-portrait >  [touch-portrait-frame] pick",
      ".touch-portrait > touch-player-level [] ignore",
  };
  // Checks length, order and text, and names the row that differs when it fails.
  EXPECT_THAT(Snapshot(), ::testing::ElementsAreArray(expected));

  // The build also acts outside the container: it puts a class on the root and switches on touch
  // tracking, without which no touches are reported.
  EXPECT_TRUE(root_->HasClass("mobile-mode"));
  EXPECT_TRUE(Touches().TrackingEnabled());
  EXPECT_EQ(Named<Platform::ScrollView>("touch-menu-entries").HorizontalScroller(),
            Platform::ScrollerShown::Never);
  EXPECT_EQ(Named("inventory-window").Parent(), root_) << "late windows wait for the world";
  EXPECT_EQ(Named("game-chat").Parent(), root_);
}

// A translated text is expected through Marked, and one that must stay as it is, such as a count,
// the frame rate or "Joc online", is expected bare. So a text that skipped translation fails, and
// so does a read-out that went through it.
TEST_F(MobileControlsBuildTest, TranslatesItsTextsButNotTheReadOutsAndNames) {
  Build();
  struct Case {
    const char* name;
    std::string text;     // a label's or button's text
    std::string tooltip;  // "-" for none checked
  };
  // Empty strings are checked as well: touch-collapse carries its words in the tooltip alone,
  // touch-potions-options has both a text and a tooltip, and slot-2 has neither.
  const std::vector<Case> cases{
      {"touch-collapse", "", Marked("Restrânge accesul rapid")},
      {"touch-quick-whisper", "", Marked("Mesaje private")},
      {"touch-menu-button", "", Marked("Comenzi și ferestre")},
      {"touch-premium-shop", "", Marked("Magazin de diamante")},
      {"touch-hp-potion", "", Marked("Licoare de PV")},
      {"touch-sp-caption", Marked("PM"), ""},
      {"touch-hp-count", "0", ""},
      {"touch-potions-options", Marked("Auto"), Marked("Setează licorile automate")},
      {"touch-open-switchbot", Marked("Schimbă bonusuri"), ""},
      {"touch-open-changecharacter", Marked("Schimbă personajul"), ""},
      {"toggle", Marked("Hărți"), ""},
      {"online-toggle", "Joc online", ""},
      {"controls",
       Marked("Joystick pentru deplasare · Atinge lumea pentru a selecta · Glisează pentru cameră · "
              "Două degete pentru zoom"),
       ""},
      {"touch-frame-rate", "— FPS", ""},
      {"touch-player-level", "", ""},
      {"slot-2", "", ""},
  };
  for (const Case& c : cases) {
    // Buttons are read as labels here, so one lookup serves both kinds of element in the list.
    EXPECT_EQ(Named<Platform::Label>(c.name).Text(), c.text) << c.name;
    EXPECT_EQ(Named(c.name).Tooltip(), c.tooltip) << c.name;
  }
  EXPECT_EQ(Named(MobileControls::StickName).Tooltip(), Marked("Deplasare"));
  EXPECT_EQ(Named(MobileControls::AttackName).Tooltip(), Marked("Atac de bază"));
  // The caption has no name to find it by, so it is taken by position: child 0 is the icon and
  // child 1 the caption, as the rows of the first test show. The cast is valid just as long as
  // that order holds.
  const auto& caption = static_cast<const Platform::Label&>(*Named("touch-emotions").Children()[1]);
  EXPECT_EQ(caption.Text(), Marked("Emoții"));
  EXPECT_EQ(Named("touch-emotions").Tooltip(), Marked("Emoții"));
}

// Leaves out one document element at a time and builds from scratch. Each build must give exactly
// one warning that names the element, keep the menu in order and leave the stick and the menu
// usable.
TEST_F(MobileControlsBuildTest, ToleratesAMissingDocumentElementWithOneWarning) {
  struct Case {
    const char* missing;
    std::vector<std::string> menuTail;
  };
  // The full menu ends in reset, toggle, changecharacter and online-toggle. Without toggle, the
  // last three are therefore reset, changecharacter and online-toggle; without online-toggle, they
  // are reset, toggle and changecharacter. The other three elements are not menu entries, so the
  // end of the menu stays as usual.
  const std::vector<Case> cases{
      {"toggle", {"touch-open-reset", "touch-open-changecharacter", "online-toggle"}},
      {"online-toggle", {"touch-open-reset", "toggle", "touch-open-changecharacter"}},
      {"skill-quickbar", {"toggle", "touch-open-changecharacter", "online-toggle"}},
      {"player-health", {"toggle", "touch-open-changecharacter", "online-toggle"}},
      {"controls", {"toggle", "touch-open-changecharacter", "online-toggle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    // The controls go before the runtime, so they never outlive what they were built on. Build
    // then sets up both again.
    controls_.reset();
    runtime_.reset();
    // The Pvp command of the round before would otherwise still be in the list, and the check for
    // a single command at the end would fail from the second round on.
    commands_.clear();
    // The log keeps its lines from round to round, so the warnings of this build are those after
    // the current count.
    const size_t before = log_.Lines().size();
    Build({c.missing});
    const auto lines = log_.Lines();
    std::vector<std::string> warnings;
    for (size_t i = before; i < lines.size(); ++i) {
      if (lines[i].level == Platform::LogLevel::Warning) warnings.push_back(lines[i].text);
    }
    ASSERT_EQ(warnings.size(), 1u);
    // Searches for the name with its quotes, because a bare toggle would also be found inside
    // online-toggle.
    EXPECT_NE(warnings[0].find(fmt::format("\"{}\"", c.missing)), std::string::npos) << warnings[0];
    const std::vector<std::string> names = MenuEntryNames();
    // Guards the next line, where end() - 3 on a shorter list would point before its start.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()), c.menuTail);

    // Everything that does not need the missing element still works.
    controls_->SetWorld(true);
    controls_->Layout();
    // Panel y grows downward, so one radius above the centre is the upper rim, which must read as
    // full forward, (0, 1).
    const int32_t id = Down(StickCentre + Vec2{0, -StickRadius});
    EXPECT_EQ(Next().Move, (Vec2{0, 1}));
    Up(id);
    // Goes the way a player does, opening the menu and then choosing an entry; the two clicks
    // together must yield one command.
    ui_->Click("touch-menu-button");
    ui_->Click("touch-open-pvp");
    EXPECT_EQ(commands_, std::vector<Command>{Command::Pvp});
  }
}

}  // namespace
}  // namespace Kelvox::World::Testing
