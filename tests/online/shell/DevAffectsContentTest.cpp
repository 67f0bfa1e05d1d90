/*
 * Feeds six affects to the affect bar, with the development content as its resources, and compares
 * the resulting tooltips, pictures and debuff marks in Romanian and English. Text and catalogs are
 * cached beyond one test, so they are reset around each fixture and the text again for each
 * language. Within a round the order is fixed: reset, language preference, new bar, events,
 * checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/ContentJsonAsset.h"
#include "content/GameText.h"
#include "content/OriginalItemInfo.h"
#include "online/shell/OnlineAffects.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/UiDocument.h"
#include "platform/ui/UiDriver.h"
#include "support/TestPaths.h"

namespace Kelvox::Network {
namespace {

// The development content's affects read as the offline mode reads them: content/dev's core folder as the
// built-in resources.
class DevAffectsContentTest : public Platform::Testing::RuntimeFixture {
 protected:
  DevAffectsContentTest() {
    // Must precede Start, so that a catalog read from another test's content is not reused here;
    // the destructor resets again for the tests that follow.
    Reset();
    Platform::RuntimeOptions options = Options();
    options.resourcesFolder = Kelvox::Testing::SourceDir() / "content/dev/core";
    Start(std::move(options));
  }
  ~DevAffectsContentTest() override { Reset(); }
  static void Reset() {
    GameText::ResetForTests();
    ContentJsonAsset::ResetForTests();
    OriginalItemInfo::ResetForTests();
  }
  void Add(int32_t type, int32_t point, int32_t value, int32_t duration) {
    WorldEvent event;
    event.Kind = WorldKind::AffectAdd;
    event.Type = type;
    event.X = point;
    event.Value = value;
    event.Duration = duration;
    // The vid stays at its default while the own vid is 1, and the bar still takes the affect as
    // the own player's.
    affects->Receive(event, 1);
  }

  std::unique_ptr<OnlineAffects> affects;
};

TEST_F(DevAffectsContentTest, EveryAffectShowsItsPictureNameAndWordedBonusInBothLanguages) {
  struct Case {
    const char* language;
    std::vector<std::pair<const char*, const char*>> tooltips;
  };
  // A tooltip is name, time and bonus. 60 s reads "1m 0s", 45 s "45s", and a duration of 0
  // "Permanent". Type 541 reads as active whatever its duration and has no bonus line.
  const Case cases[] = {
      {"ro",
       {{"buff-210", "Poțiune de viteză de atac\n1m 0s\nViteză de atac +10%"},
        {"buff-211", "Poțiune de viteză\n45s\nViteză de mișcare +15%"},
        {"buff-300", "Otravă\n30s\nPV -20"},
        {"buff-510-95", "Bonus de atac\nPermanent\nValoare de atac +50"},
        {"buff-510-20", "Bonus de apărare\n10m 0s\nApărare +30"},
        {"buff-541", "Vânătoare automată\nActiv"}}},
      {"en",
       {{"buff-210", "Attack Speed Potion\n1m 0s\nAttack Speed +10%"},
        {"buff-211", "Speed Potion\n45s\nMovement Speed +15%"},
        {"buff-300", "Poison\n30s\nHP -20"},
        {"buff-510-95", "Attack Bonus\nPermanent\nAttack Value +50"},
        {"buff-510-20", "Defence Bonus\n10m 0s\nDefence +30"},
        {"buff-541", "Auto Hunt\nActive"}}},
  };
  auto& document = Get<Platform::SceneManager>().CreateObject("HUD").AddComponent<Platform::UiDocument>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The text is read once and kept, so without this the second round would still show the first
    // language.
    GameText::ResetForTests();
    Get<Platform::Preferences>().SetString(GameText::PreferenceKey(), c.language);
    affects = std::make_unique<OnlineAffects>(document.Root());
    Add(210, 17, 10, 60);
    Add(211, 19, 15, 45);
    // A negative value keeps its sign and gets no plus: "PV -20". This is also the one affect
    // expected to carry the debuff class.
    Add(300, 5, -20, 30);
    // Type 510 runs twice at once, told apart by its point, so these icons are named "buff-510-95"
    // and "buff-510-20", the others by type alone.
    Add(510, 95, 50, 0);
    Add(510, 20, 30, 600);
    Add(541, 0, 0, 1);
    Platform::UiDriver driver(document.Root());
    for (const auto& [icon, tooltip] : c.tooltips) {
      const Platform::Element& button = driver.Get(icon);
      EXPECT_EQ(button.Tooltip(), tooltip);
      // The picture is the button's first child. Both the style and the texture in it must be set,
      // since a failed load could leave an empty one.
      const auto& picture = button.Children().front()->InlineStyle().backgroundImage;
      EXPECT_TRUE(picture && *picture) << icon;
      EXPECT_EQ(button.HasClass(OnlineAffects::DebuffClass), std::string(icon) == "buff-300") << icon;
    }
    // Without this, the next round's assignment would construct the new bar before destroying the
    // old one, with both on the same document.
    affects.reset();
  }
  // The log spans both rounds, so a complaint in either language fails here.
  EXPECT_FALSE(log_.Contains("Game data")) << "the catalogs read whole";
  EXPECT_FALSE(log_.Contains("texture"));
}

}  // namespace
}  // namespace Kelvox::Network
