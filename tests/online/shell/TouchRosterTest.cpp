/*
 * Exercises the touch roster screen from two sides. One test logs in to the local game server and
 * follows a new account until its first character is started. The others feed the panel roster
 * updates through a queue, step a frame and read the widgets back. Those tests share one session
 * state with the panel: updates go in through its queue and the chosen slot comes out of its
 * selection. Frame time is given by the test, so waits such as the entry delay are checked without
 * real waiting. Name and code rules are tested as plain functions, with no screen built.
 */
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "content/PatchContent.h"
#include "online/shell/PanelFixture.h"
#include "online/shell/RecordingWorld.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/ui/Panel.h"
#include "protocol/OnlineSession.Shared.h"

namespace Kelvox::Network::Testing {
namespace {

// Against the local game server: the whole road from a new account to a character that can start.
class TouchRosterServerTest : public PanelFixture {};

TEST_F(TouchRosterServerTest, ANewAccountChoosesAnEmpireAndCreatesACharacter) {
  BuildTouch();
  TypeCredentials(Login, Password);
  ui_->Click("connect");
  ASSERT_TRUE(UntilHandled(Kind::Roster));
  EXPECT_NO_THROW(Named("front-empire-card"));
  EXPECT_EQ(Status(), "Alege imperiul înainte de a crea primul personaj.");
  // The roster has a footer of its own (the front door has another of that name).
  ASSERT_NE(Named("character-list").Find("front-footer"), nullptr);
  EXPECT_TRUE(Named("character-list").Find("front-footer")->Contains(&Named("online-status")));

  // The click only starts the request: the new status and the disabled list show at once, and the
  // next roster update brings the saved empire.
  ui_->Click("roster-empire-1");
  EXPECT_EQ(Status(), "Se salvează imperiul…");
  EXPECT_FALSE(Named("character-list").Enabled());
  ASSERT_TRUE(UntilHandled(Kind::Roster));
  EXPECT_EQ(Status(), "Imperiul a fost salvat.");
  EXPECT_TRUE(panel_->EmpireChosen());
  // Named throws when no element has the name, so this proves that each of the slots 0 to 4 offers
  // creation while the account is empty.
  for (int slot = 0; slot < 5; ++slot) EXPECT_NO_THROW(Named("roster-create-" + std::to_string(slot)));
  EXPECT_FALSE(Named("roster-start").Enabled());

  ui_->Click("roster-create-next");
  auto& name = Named<Platform::TextField>("roster-form-value");
  // The field's limit agrees with ValidCharacterName, which takes 24 letters and refuses 25.
  EXPECT_EQ(name.MaxLength(), 24);
  ui_->Type("roster-form-value", "Wanderer");
  ASSERT_TRUE(Named("roster-form-confirm").Enabled());
  ui_->Click("roster-form-confirm");
  EXPECT_EQ(Status(), "Se creează personajul…");
  ASSERT_TRUE(UntilHandled(Kind::Roster));
  EXPECT_EQ(Status(), "Personajul a fost creat.");
  EXPECT_NO_THROW(Named("roster-select-0"));
  EXPECT_TRUE(Named("roster-select-0").HasClass("front-slot-active"));
  EXPECT_TRUE(Named("roster-start").Enabled());

  ui_->Click("roster-start");
  EXPECT_EQ(Status(), "Se încarcă personajul…");
  EXPECT_TRUE(panel_->RosterEntryPending());
  // One frame carries the whole entry delay, so the pending selection falls due in it. Until then
  // the character has not been selected.
  Frames(1, OnlinePanel::RosterEntryDelay);
  ASSERT_TRUE(UntilHandled(Kind::Entered)) << "the delayed entry selected the character";
  // Entry is followed as far as the server's answer. The map it names cannot be opened by this
  // client, so the road ends on this message and not in a world.
  EXPECT_EQ(Status(), "Harta cerută de server nu este disponibilă în acest client.");
}

// A roster the test hands the panel directly, for the screen's own rules.
class TouchRosterTest : public PanelFixture {
 protected:
  // The factory has to be in place before Connect, because the session that Connect asks for must
  // be the one over shared_. It ignores the credentials and addresses it is given.
  void SetUp() override {
    BuildTouch();
    panel_->SetSessionFactory([this](std::string, Platform::SecretBytes, std::string, std::string, int32_t) {
      return std::make_shared<OnlineSession>(shared_);
    });
    TypeCredentials(Login, Password);
    panel_->Connect();
  }
  // An empty name becomes "Ana" plus the slot, so At(1) is "Ana1". Other tests rely on the fixed
  // level 3 and on the position 12800, 25600 being a place on the test map.
  static Character At(uint8_t slot, uint8_t race = 0, std::string name = "") {
    return Character{.Slot = slot, .Race = race, .Level = 3, .Strength = 5, .Name = name.empty() ? "Ana" + std::to_string(slot) : name,
                     .X = 12800, .Y = 25600};
  }
  // Queues a complete roster and steps one frame, in which the panel takes it. Callers can
  // therefore look at the screen as soon as this returns.
  void Roster(std::vector<Character> characters, uint8_t empire = 1, std::string message = {}) {
    OnlineSession::Update update;
    update.Kind = Kind::Roster;
    update.Empire = empire;
    update.Message = std::move(message);
    update.Characters = std::make_shared<const std::vector<Character>>(std::move(characters));
    shared_->incoming.Enqueue(std::move(update));
    Frames(1);
  }
  // Reads -1 as long as no slot has been selected on the session.
  int Selected() const { return shared_->selection.load(); }

  // Owned jointly by the test and the sessions over it, so it can still be read after the panel
  // drops its session.
  std::shared_ptr<OnlineSession::Shared> shared_ = std::make_shared<OnlineSession::Shared>();
};

TEST_F(TouchRosterTest, SelectsTheLowestSlotAndTheArrowsWrap) {
  // Slot 3 arrives before slot 1, so selecting 1 shows that the slot number decides and not the
  // order of arrival. The arrows step over the empty slots: from 1 back to 3, and from 3 on to 1.
  Roster({At(3), At(1)});
  EXPECT_EQ(panel_->SelectedSlot(), 1);
  ui_->Click("roster-previous");
  EXPECT_EQ(panel_->SelectedSlot(), 3) << "previous from the first wraps to the last";
  ui_->Click("roster-next");
  EXPECT_EQ(panel_->SelectedSlot(), 1) << "next from the last wraps to the first";
  EXPECT_EQ(Named<Platform::Label>("online-status").Text(), "Imperiul Shinsoo  ·  Canalul 1");
}

TEST_F(TouchRosterTest, FiveSlotsLeaveNothingToCreate) {
  Roster({At(0), At(1), At(2), At(3), At(4)});
  EXPECT_FALSE(Named("roster-create-next").Enabled());
  // In a full roster the create elements are absent, not merely disabled, so looking one up
  // throws. Moving between characters still works.
  for (int slot = 0; slot < 5; ++slot) EXPECT_THROW(Named("roster-create-" + std::to_string(slot)), std::exception);
  EXPECT_TRUE(Named("roster-next").Enabled());
}

// The name becomes the test's suffix, className is the text expected on screen, and startable is
// the expected state of the start button.
struct RaceCase {
  const char* name;
  uint8_t race;
  const char* className;
  bool startable;
};

class RosterRaceTest : public TouchRosterTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(RosterRaceTest, NamesTheClassAndStartsOnlyPlayableRaces) {
  Roster({At(0, GetParam().race)});
  EXPECT_EQ(Named("roster-start").Enabled(), GetParam().startable);
  bool found = false;
  // The label is found by its style class. At gives level 3, so race 0 must read "Războinic ·
  // Nivel 3".
  for (auto* label : Named("front-roster-right").Query<Platform::Label>()) {
    if (label->HasClass("front-character-class")) found = label->Text() == std::string(GetParam().className) + " · Nivel 3";
  }
  EXPECT_TRUE(found);
}

// Race 8 has a class name but cannot start, and race 9 falls back to the text for an unknown
// class. Having a name is therefore not enough to be playable.
INSTANTIATE_TEST_SUITE_P(Races, RosterRaceTest,
                         ::testing::Values(RaceCase{"Warrior", 0, "Războinic", true},
                                           RaceCase{"Lycan", 8, "Lycan", false},
                                           RaceCase{"Unknown", 9, "Clasă necunoscută", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TouchRosterTest, ACharacterOffEveryMapCannotStart) {
  Character lost = At(0);
  // Only X is moved away. The character still forms a valid roster entry, but its point lies on no
  // map.
  lost.X = -900000;
  Roster({lost});
  EXPECT_FALSE(Named("roster-start").Enabled());
}

// The map's server mask is broken ("KVAX" is no mask): every query of the map raises its invalid-data error.
TEST_F(TouchRosterTest, AMapThatCannotBeReadStartsNoOneWarnsOnceAndRaisesNothingOutOfTheFrame) {
  auto core = MountPack("masks.pack", [](Platform::PackWriter& w) { w.AddText("masks/bad", "KVAX" + std::string(20, '\0')); });
  auto world = MountPack("world.pack", [](Platform::PackWriter& w) { w.AddScene("Scenes/a.scene", "map"); });
  // The packs are adopted before the mask is loaded from them by its path below.
  PatchContent::Adopt(Checked(core, world));
  // The map gets its own name and sectors back, so that it still covers the characters' position
  // and reading the mask is what fails.
  std::vector<World::WorldMap::Sector> sectors = map_->Sectors();
  map_->Configure(map_->MapName(), {}, 512, std::move(sectors), PatchContent::Load<Platform::TextAsset>("masks/bad"));
  float height = 0;
  // Checks the premise at the very point where At puts its characters. If this query succeeded,
  // the disabled start button below would have some other cause.
  ASSERT_THROW(map_->TryGetHeight(map_->ToWorld({12800, 25600}), height), Platform::Error) << "the mask is broken";

  Roster({At(0), At(1)});
  EXPECT_FALSE(Named("roster-start").Enabled());
  ui_->Click("roster-next");
  EXPECT_FALSE(Named("roster-start").Enabled());
  // A second roster builds the rows again and queries the map again, which would repeat the
  // warning if it were kept per roster.
  Roster({At(0), At(1), At(2)});
  EXPECT_FALSE(Named("roster-start").Enabled());

  // Both updates were handled to the end, so the map's error did not cut a frame short.
  EXPECT_EQ(handled_, (std::vector<Kind>{Kind::Roster, Kind::Roster}));
  size_t warnings = 0;
  for (const Platform::LogLine& line : log_.Lines()) {
    EXPECT_NE(line.level, Platform::LogLevel::Error) << line.text;
    if (line.text.find("map cannot be read") != std::string::npos) ++warnings;
  }
  EXPECT_EQ(warnings, 1u) << "once for the panel, not per row, selection or roster";
}

struct TextCase {
  const char* text;
  bool valid;
};

class CharacterNameTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(CharacterNameTest, AcceptsTwoToTwentyFourAsciiLettersOrDigits) {
  EXPECT_EQ(OnlinePanel::ValidCharacterName(GetParam().text), GetParam().valid) << GetParam().text;
}
// The lengths sit on both sides of each limit: 1 and 25 fail, 2 and 24 pass. The space and the "ă"
// fail for their characters, since both texts are long enough.
INSTANTIATE_TEST_SUITE_P(Names, CharacterNameTest,
                         ::testing::Values(TextCase{"a", false}, TextCase{"ab", true},
                                           TextCase{"abcdefghijklmnopqrstuvwx", true},
                                           TextCase{"abcdefghijklmnopqrstuvwxy", false}, TextCase{"a b", false},
                                           TextCase{"ăb", false}, TextCase{"abc123", true}));

class DeletionCodeTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(DeletionCodeTest, AcceptsExactlySevenAsciiDigits) {
  EXPECT_EQ(OnlinePanel::ValidDeletionCode(GetParam().text), GetParam().valid) << GetParam().text;
}
// Six and eight digits fail around the one accepted length. "12345a7" has seven characters, so it
// fails for its letter alone.
INSTANTIATE_TEST_SUITE_P(Codes, DeletionCodeTest,
                         ::testing::Values(TextCase{"123456", false}, TextCase{"1234567", true},
                                           TextCase{"12345a7", false}, TextCase{"12345678", false}));

TEST_F(TouchRosterTest, TheFormsEnableTheirConfirmOnlyForValidText) {
  Roster({At(0)});
  ui_->Click("roster-delete-0");
  // This reference is used again after the form is sent, to see that the code has been cleared
  // from the field.
  auto& code = Named<Platform::TextField>("roster-form-value");
  EXPECT_TRUE(code.IsPassword());
  EXPECT_EQ(code.Keyboard(), Platform::TouchKeyboard::NumberPad);
  ui_->Type("roster-form-value", "123456");
  EXPECT_FALSE(Named("roster-form-confirm").Enabled());
  // Typing appends, so the field now holds "1234567", the first valid length.
  ui_->Type("roster-form-value", "7");
  ASSERT_TRUE(Named("roster-form-confirm").Enabled());
  ui_->Click("roster-form-confirm");
  EXPECT_EQ(Status(), "Se verifică ștergerea…");
  EXPECT_EQ(code.Value(), "") << "the code leaves the field when sent";

  // A new roster follows the sent deletion before the create form opens. That form uses the same
  // element names, with the rule for names in place of the one for codes: "a" is too short and
  // "ab" is enough.
  Roster({At(0)});
  ui_->Click("roster-create-next");
  ui_->Type("roster-form-value", "a");
  EXPECT_FALSE(Named("roster-form-confirm").Enabled());
  ui_->Type("roster-form-value", "b");
  EXPECT_TRUE(Named("roster-form-confirm").Enabled());
  // Only race 0 (the male warrior) has a playable profile here.
  EXPECT_TRUE(Named("roster-class-0").HasClass("front-tab-active"));
  EXPECT_TRUE(Named("roster-sex-male").HasClass("front-tab-active"));
  for (const char* other : {"roster-class-1", "roster-class-2", "roster-class-3", "roster-sex-female"}) {
    EXPECT_FALSE(Named(other).Enabled()) << other;
  }
}

TEST_F(TouchRosterTest, TheEntrySelectsAfterTwoSecondsNotBefore) {
  Roster({At(1)});
  ui_->Click("roster-start");
  // Start is disabled during the wait, so a second click cannot begin another entry.
  EXPECT_FALSE(Named("roster-start").Enabled());
  // The two frames add up to exactly 2.00 seconds: at 1.99 nothing is selected yet, and the last
  // 0.01 makes the entry due.
  Frames(1, 1.99);
  EXPECT_EQ(Selected(), -1);
  Frames(1, 0.01);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(panel_->SelectedName(), "Ana1");
  EXPECT_EQ(panel_->SelectedLevel(), 3);
}

// The action takes the base fixture because the derived one, which is parameterized on this
// struct, can only be declared after it.
struct Cancellation {
  const char* name;
  std::function<void(TouchRosterTest&)> act;
};

// The public methods wrap protected members of the fixtures, so that the lambdas in the table
// below can reach them.
class RosterEntryCancelTest : public TouchRosterTest, public ::testing::WithParamInterface<Cancellation> {
 public:
  void RosterAgain() { Roster({At(1)}); }
  void DisconnectNow() { panel_->Disconnect("x"); }
  void ResetByCharacterSelect() {
    OnlineSession::Update update;
    update.Kind = Kind::CharacterSelect;
    shared_->incoming.Enqueue(std::move(update));
    Frames(1);
  }
};

TEST_P(RosterEntryCancelTest, NothingIsSelected) {
  Roster({At(1)});
  ui_->Click("roster-start");
  GetParam().act(*this);
  EXPECT_FALSE(panel_->RosterEntryPending());
  // With 2.5 seconds gone, a wait that was only hidden and not cancelled would have made its
  // selection by now.
  Frames(1, 2.5);
  EXPECT_EQ(Selected(), -1);
}

// The casts hold because each test of this suite is a RosterEntryCancelTest. "Rebuild" sends the
// same roster again, so even an unchanged list ends the wait.
INSTANTIATE_TEST_SUITE_P(
    By, RosterEntryCancelTest,
    ::testing::Values(Cancellation{"Rebuild", [](TouchRosterTest& t) { static_cast<RosterEntryCancelTest&>(t).RosterAgain(); }},
                      Cancellation{"Disconnect", [](TouchRosterTest& t) { static_cast<RosterEntryCancelTest&>(t).DisconnectNow(); }},
                      Cancellation{"Reset", [](TouchRosterTest& t) { static_cast<RosterEntryCancelTest&>(t).ResetByCharacterSelect(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TouchRosterTest, ASwappedSessionGetsNoSelection) {
  Roster({At(1)});
  panel_->SetWorld(std::make_unique<RecordingWorld>(journal_));
  ui_->Click("roster-start");
  auto other = std::make_shared<OnlineSession::Shared>();
  // The new session has its own shared state, so a selection on the old session and one on the new
  // can be told apart.
  panel_->AdoptWorldSession(std::make_unique<OnlineSession>(other), Position{}, "X", 1, "h:x");
  ASSERT_TRUE(panel_->RosterEntryPending()) << "only the session changed under the wait";
  // The delay runs out while another session is in place. The start was meant for the earlier one,
  // so neither may receive slot 1.
  Frames(1, 2.5);
  EXPECT_EQ(Selected(), -1);
  EXPECT_EQ(other->selection.load(), -1);
}

}  // namespace
}  // namespace Kelvox::Network::Testing

namespace Kelvox::Network::Testing {
namespace {

// The name label fits its text to its width; an unmeasured text (width 0 or not a number) keeps the size.
TEST_F(TouchRosterTest, TheCharacterNameShrinksToItsWidthAndKeepsItsSizeWhenUnmeasured) {
  Platform::Panel& panel = *Named("online-panel").GetPanel();
  float measured = 0;
  // The measurer returns the captured variable for whatever text it is asked about, so each
  // assignment to measured sets the width of the next measurement.
  panel.SetTextMeasurer([&measured](std::string_view, float) { return measured; });
  Roster({At(0, 0, "Wanderer")});
  Platform::Label* name = nullptr;
  for (auto* label : Named("front-roster-right").Query<Platform::Label>()) {
    if (label->HasClass("front-character-name")) name = label;
  }
  ASSERT_NE(name, nullptr);
  // A negative width would shrink a fresh label to its minimum.
  measured = -5;
  name->SetLayout({0, 0, 52, 30});
  Frames(1);
  EXPECT_EQ(name->InlineStyle().fontSize, 24.0f);
  // 96 units at size 24 in 48 available: half the size, but never below the minimum of 14.
  measured = 96;
  // The label is already 52 wide, so it goes to 60 first to make the return to 52 a real change of
  // layout. At 52 the fit gives 24 * 48 / 96 = 12, which is raised to 14.
  name->SetLayout({0, 0, 60, 30});
  Frames(1);
  name->SetLayout({0, 0, 52, 30});
  Frames(1);
  EXPECT_EQ(name->InlineStyle().fontSize, 14.0f);
  // Nothing measured, or nothing finite: a division would throw the size back to the maximum.
  for (const float unmeasured : {0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    measured = unmeasured;
    name->SetLayout({0, 0, 500, 30});
    Frames(1);
    EXPECT_EQ(name->InlineStyle().fontSize, 14.0f) << unmeasured;
    // Back to the narrow layout, so that the next value also meets a change to 500.
    name->SetLayout({0, 0, 52, 30});
    Frames(1);
  }
  // With a real measurement the wide label has room for far more than size 24, so the size grows
  // back from 14 and stops at the maximum.
  measured = 96;
  name->SetLayout({0, 0, 500, 30});
  Frames(1);
  EXPECT_EQ(name->InlineStyle().fontSize, 24.0f) << "never above the maximum";
}

}  // namespace
}  // namespace Kelvox::Network::Testing
