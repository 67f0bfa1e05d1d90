/*
 * Checks the picker's map list: filtering, showing and hiding, the location read-out and the
 * loading of a chosen scene. Every test starts from a launch in English on the first scene,
 * without touch controls or a shell. Visibility, the filter's focus and the walker's pause change
 * together, while the online state can override them and a running load freezes the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/MapPickerFixture.h"

namespace Kelvox::World::Testing {
namespace {

class MapPickerListTest : public MapPickerFixture {
 protected:
  void SetUp() override { Launch(); }
  Platform::TextField& Filter() { return *Find<Platform::TextField>("filter"); }
  Platform::Label& Location() { return *Find<Platform::Label>("location"); }
  Platform::Button& Toggle() { return *Find<Platform::Button>("toggle"); }
};

TEST_F(MapPickerListTest, FilterMatchesTitleOrNameInAnyLetterCase) {
  struct Case {
    const char* query = "";
    std::vector<std::string> titles;
  };
  const std::string a(SceneA);
  const std::string b(TitleB);
  const std::string c(TitleC);
  // The first map has no catalog title and is listed under its raw name. The third shows its
  // title, yet a query on its scene name still finds it.
  const Case cases[] = {
      {"", {a, b, c}},
      {"KELVOX_MAP", {a, b, c}},     // every name
      {"Test_A", {a}},               // a name without a title
      {"pădurea", {b}},              // title, lower case
      {"ȘOIM", {b}},                 // Romanian capital against the small letter
      {"ținutul î", {c}},            // small letters against Romanian capitals
      {"map_test_c", {c}},           // the name behind a title
      {"ţinutul", {}},               // the cedilla letter is another letter
      {"munte", {}},
  };
  // One query follows another without a reset, so going from "Test_A" to "pădurea" also proves
  // that each filter starts from the full list and not from the last result.
  for (const Case& entry : cases) {
    Filter().SetValue(entry.query);
    EXPECT_EQ(EntryTitles(), entry.titles) << '"' << entry.query << '"';
  }
}

TEST_F(MapPickerListTest, TypingFiltersAsEachCharacterArrives) {
  PressF6();
  Ui().Type("filter", "ȚIN");
  EXPECT_EQ(EntryTitles(), (std::vector<std::string>{std::string(TitleC)}));
}

TEST_F(MapPickerListTest, TheCurrentMapIsListedButDisabled) {
  const std::vector<Platform::Button*> entries = Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_FALSE(entries[0]->Enabled()) << "the map the scene shows";
  EXPECT_TRUE(entries[1]->Enabled());
  EXPECT_TRUE(entries[2]->Enabled());
  for (Platform::Button* entry : entries) EXPECT_TRUE(entry->HasClass(MapPicker::EntryClass));
  // The click goes straight to the disabled button, which must not start a load.
  ClickEntry(*entries[0]);
  EXPECT_FALSE(picker_->Loading());
}

TEST_F(MapPickerListTest, F6AndTheToggleShowAndHideTheListAndPauseTheWalker) {
  EXPECT_FALSE(PickerShown()) << "hidden after start";
  EXPECT_FALSE(walker_->Paused());
  PressF6();
  EXPECT_TRUE(picker_->ListVisible());
  EXPECT_TRUE(PickerShown());
  EXPECT_TRUE(walker_->Paused());
  EXPECT_TRUE(Filter().IsFocused()) << "showing focuses the filter";
  EXPECT_TRUE(picker_->TextInputFocused());
  Ui().Click("toggle");
  EXPECT_FALSE(PickerShown());
  EXPECT_FALSE(walker_->Paused());
  EXPECT_FALSE(Filter().IsFocused()) << "hiding takes the focus away";
  EXPECT_FALSE(picker_->TextInputFocused());
  Ui().Click("toggle");
  EXPECT_TRUE(PickerShown());
}

TEST_F(MapPickerListTest, ShowIsRefusedWhileOnlineIsOpenOrBusy) {
  struct Case {
    bool open = false;
    bool busy = false;
  };
  // Only an open panel pauses the walker. The second case, busy but closed, also shows that the
  // pause of the first one is lifted.
  for (const Case& c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    picker_->SetOnlineState(c.open, c.busy);
    EXPECT_FALSE(Toggle().Enabled());
    PressF6();
    EXPECT_FALSE(picker_->ListVisible()) << c.open << c.busy;
    EXPECT_FALSE(PickerShown());
    EXPECT_EQ(walker_->Paused(), c.open) << "paused while the panel is open";
  }
  picker_->SetOnlineState(false, false);
  EXPECT_TRUE(Toggle().Enabled());
  EXPECT_FALSE(walker_->Paused());
  PressF6();
  EXPECT_TRUE(picker_->ListVisible());
}

TEST_F(MapPickerListTest, OnlineStateHidesAVisibleList) {
  PressF6();
  ASSERT_TRUE(PickerShown());
  picker_->SetOnlineState(false, true);
  EXPECT_FALSE(picker_->ListVisible());
  EXPECT_FALSE(PickerShown());
  EXPECT_FALSE(Toggle().Enabled());
  EXPECT_FALSE(walker_->Paused()) << "a session alone does not pause";
  // The key press is refused while a session is busy, so the pause checked below comes from the
  // open panel and not from a visible list.
  PressF6();
  picker_->SetOnlineState(true, true);
  EXPECT_TRUE(walker_->Paused());
}

TEST_F(MapPickerListTest, LocationReadsTheTitleAndServerPointWhileShown) {
  // World units count as 100 cm and are added to the map origin (1000, 2000): x 12.34 gives 1000 +
  // 1234 = 2234 and z 5.67 gives 2000 + 567 = 2567. An x of -1 gives 900, below the origin.
  walker_->Object().SetPosition({12.34f, 0, 5.67f});
  Frames(1);
  EXPECT_EQ(Location().Text(), "") << "not written while hidden";
  PressF6();
  EXPECT_EQ(Location().Text(), "kelvox_map_test_a\n2234, 2567 (cm pe server)");
  walker_->Object().SetPosition({-1, 0, 0});
  Frames(1);
  EXPECT_EQ(Location().Text(), "kelvox_map_test_a\n900, 2000 (cm pe server)");
}

TEST_F(MapPickerListTest, LoadFreezesTheListAndLoadsTheChosenScene) {
  PressF6();
  const std::vector<Platform::Button*> entries = Entries();
  ASSERT_EQ(entries.size(), 3u);
  ClickEntry(*entries[2]);
  // Both buttons still exist here because the scene is swapped only at the next frame. The list is
  // already frozen by the first click, so this one must not replace the choice.
  ClickEntry(*entries[1]);
  EXPECT_TRUE(picker_->Loading());
  EXPECT_FALSE(Find("list")->Enabled());
  EXPECT_EQ(Location().Text(), "Loading the map...");
  EXPECT_EQ(Get<Platform::SceneManager>().ActiveScene().Name(), SceneA) << "swapped at the next frame";
  Frames(1);
  // Building the new scene has refilled the fixture's pointers, so the checks from here on read
  // the new picker. The buttons in `entries` belonged to the old scene and must not be used any
  // more.
  EXPECT_EQ(Get<Platform::SceneManager>().ActiveScene().Name(), SceneC) << "the first click's scene";
  Frames(2);
  EXPECT_EQ(Get<Platform::SceneManager>().ActiveScene().Name(), SceneC) << "the second click loaded nothing";
  EXPECT_FALSE(picker_->Loading()) << "the new scene's entry starts afresh";
  EXPECT_FALSE(Entries()[2]->Enabled()) << "now the current map";
}

TEST_F(MapPickerListTest, ALoadingPickerStaysAsItIs) {
  // Stretches the load beyond the two frames run below, so the old scene and its picker are still
  // there for the last checks.
  Get<Platform::SceneManager>().SetLoadFrames(4);
  PressF6();
  ClickEntry(*Entries()[1]);
  Ui().Click("toggle");
  EXPECT_TRUE(picker_->ListVisible()) << "frozen";
  picker_->SetOnlineState(true, false);
  EXPECT_TRUE(picker_->ListVisible());
  EXPECT_TRUE(PickerShown());
  Frames(2);
  EXPECT_EQ(Get<Platform::SceneManager>().ActiveScene().Name(), SceneA);
  EXPECT_EQ(Location().Text(), "Loading the map...") << "the read-out stops";
}

}  // namespace
}  // namespace Kelvox::World::Testing
