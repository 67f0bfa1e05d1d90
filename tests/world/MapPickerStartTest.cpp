/*
 * Checks what the scene entry sets up when a map scene starts: touch layout, frame rate, first
 * language choice, translation, the online shell and its behaviour when document elements are
 * absent. Launch arguments, the scene description and the stored language select the path. With a
 * warrior and no language chosen, the UI and the shell wait for the language screen; otherwise
 * they are set up during the launch. A shell is created only for a scene with a warrior.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/FirstLanguageScreen.h"
#include "content/GameText.h"
#include "world/MapPickerFixture.h"
#include "world/OriginalUiAudio.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::PanelSettings;

constexpr const char* kAndroid = "-kelvo-platform=android";

class MapPickerStartTest : public MapPickerFixture {
 protected:
  // Looks only at the direct children of the picker's object, so a dispatcher that the scene
  // brings itself, on its own "Events" object, is not found. Null means the picker made none.
  Platform::SceneObject* UiEventsObject() {
    for (Platform::SceneObject* child : picker_->Object().Children()) {
      if (child->Name() == MapPicker::UiEventsObjectName) return child;
    }
    return nullptr;
  }
};

TEST_F(MapPickerStartTest, LayoutFollowsThePlatformAndTheTouchArgument) {
  struct Case {
    const char* name = "";
    std::vector<std::string> arguments;
    bool eventSystem = false;
    bool touch = false;
    bool phoneDisplay = false;
  };
  // Touch controls come from either the Android platform or the exact touch argument, but the
  // phone display settings come from the platform alone. The look-alike arguments differ by a
  // suffix or a missing dash and must have no effect.
  const Case cases[] = {
      {"Android", {kAndroid}, false, true, true},
      {"AndroidWithADispatcher", {kAndroid}, true, true, true},
      {"DesktopWithTouch", {"-kelvo-touch"}, false, true, false},
      {"DesktopWithALookAlikeArgument", {"-kelvo-touch=1", "kelvo-touch"}, false, false, false},
      {"PlainDesktop", {}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each launch drops the previous runtime first, so screen and application settings do not
    // carry over between cases.
    Launch({.eventSystem = c.eventSystem}, c.arguments);
    ASSERT_TRUE(picker_->UiInitialized());
    EXPECT_EQ(picker_->TouchControls() != nullptr, c.touch);
    EXPECT_EQ(document_->Root().HasClass(MobileControls::MobileModeClass), c.touch);
    EXPECT_EQ(document_->Root().Picking(), Platform::PickingMode::Ignore);

    const auto& settings = picker_->MobilePanelSettings();
    EXPECT_EQ(settings != nullptr, c.touch);
    if (c.touch) {
      ASSERT_NE(settings, nullptr);
      EXPECT_EQ(document_->Settings(), settings) << "the document uses the copy";
      EXPECT_EQ(settings->scaleMode, PanelSettings::ScaleMode::ScaleWithScreenSize);
      EXPECT_EQ(settings->referenceResolution, (Vec2{1280, 720}));
      EXPECT_EQ(settings->screenMatchMode, PanelSettings::ScreenMatchMode::MatchWidthOrHeight);
      EXPECT_EQ(settings->match, 1);
    } else {
      EXPECT_EQ(document_->Settings()->scaleMode, PanelSettings::ScaleMode::ConstantPixelSize);
    }
    Platform::SceneObject* events = UiEventsObject();
    // A second dispatcher is not added when the scene has one, and a desktop without touch gets
    // none from the picker.
    EXPECT_EQ(events != nullptr, c.touch && !c.eventSystem);
    if (events != nullptr) {
      EXPECT_NE(events->GetComponent<Platform::UiEventSystem>(), nullptr);
      EXPECT_NE(events->GetComponent<Platform::UiInputModule>(), nullptr);
    }

    const auto& screen = Get<Platform::Screen>();
    EXPECT_EQ(Get<Platform::Application>().TargetFrameRate(), c.phoneDisplay ? 60 : -1);
    if (c.phoneDisplay) {
      EXPECT_EQ(screen.AllowedRotations(), (Platform::Autorotation{false, false, true, true}));
      EXPECT_EQ(screen.ScreenOrientation(), Platform::Orientation::AutoRotation);
    } else {
      EXPECT_EQ(screen.AllowedRotations(), Platform::Autorotation{});
      EXPECT_EQ(screen.ScreenOrientation(), Platform::Orientation::LandscapeLeft);
    }
  }
}

// A display rate as numerator and denominator, with the frame rate expected from it.
struct RefreshCase {
  const char* name = "";
  Platform::RefreshRate rate{};
  int target = 0;
};

class MapPickerRefreshTest : public MapPickerStartTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(MapPickerRefreshTest, PhoneFrameRateFollowsTheDisplayNeverBelowSixty) {
  // Repeats the steps of Launch by hand because the display rate must be set after the runtime
  // starts but before the first frame builds the scene, which reads it.
  runtime_.reset();
  auto options = Options();
  options.arguments = {kAndroid};
  Start(options);
  Get<Platform::Screen>().SetRefreshRate(GetParam().rate);
  // No language is chosen here. Without a warrior the scene starts at once instead of waiting on
  // the language screen.
  spec_ = {.warrior = false};
  auto& scenes = Get<Platform::SceneManager>();
  scenes.RegisterBuilder("picker-map", [this](Platform::Scene& scene, const json& data) { Build(scene, data); });
  scenes.AddBuildScene("Scenes/kelvox_map_test_a.scene", "picker-map", {{"map", "kelvox_map_test_a"}});
  Frames(1);
  EXPECT_EQ(Get<Platform::Application>().TargetFrameRate(), GetParam().target);
}

// 60000/1001 is about 59.94 and rounds to 60, while 241/2 = 120.5 lies halfway and goes to the
// even 120. A rate of 30 is raised to 60. A zero denominator, or a rate too large for an int such
// as 4,000,000,000, falls back to 60.
INSTANTIATE_TEST_SUITE_P(Rates, MapPickerRefreshTest,
                         ::testing::Values(RefreshCase{"NtscSixty", {60000, 1001}, 60},
                                           RefreshCase{"Ninety", {90, 1}, 90}, RefreshCase{"HundredTwenty", {120, 1}, 120},
                                           RefreshCase{"ThirtyRisesToSixty", {30, 1}, 60},
                                           RefreshCase{"HalfRoundsToEven", {241, 2}, 120},
                                           RefreshCase{"ZeroDenominator", {120, 0}, 60},
                                           RefreshCase{"ZeroOverZero", {0, 0}, 60},
                                           RefreshCase{"BeyondAnyFrameRate", {4'000'000'000u, 1}, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows the first run in two stages. Until the choice is confirmed, the overlay holds the
// pointer and the walker, and no UI, audio or shell exists. Confirming then completes the whole
// start within the click, with no further frame needed.
TEST_F(MapPickerStartTest, FirstRunWithAWarriorAsksTheLanguageBeforeBuildingTheUi) {
  RegisterShell();
  Launch({}, {}, /*language=*/false);
  ASSERT_FALSE(Network::GameText::HasSelection());
  Element* overlay = picker_->LanguageScreen();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->Name(), Network::FirstLanguageScreen::OverlayName);
  EXPECT_TRUE(walker_->Paused());
  EXPECT_TRUE(Blocks(OpenWorld)) << "world pointer input waits for the choice";
  EXPECT_FALSE(picker_->UiInitialized());
  EXPECT_EQ(Find<Platform::Label>("controls")->Text(), "WASD") << "not translated yet";
  EXPECT_EQ(picker_->Object().GetComponent<OriginalUiAudio>(), nullptr);
  EXPECT_EQ(shell_, nullptr) << "no shell before the choice";
  EXPECT_TRUE(Entries().empty());

  // Extra frames show that the start does not go on by itself after a while.
  Frames(2);
  EXPECT_NE(picker_->LanguageScreen(), nullptr) << "waits for the player";
  EXPECT_FALSE(picker_->UiInitialized());
  Ui().Click("language-es");
  Ui().Click("language-continue");
  EXPECT_EQ(picker_->LanguageScreen(), nullptr);
  EXPECT_EQ(Find(Network::FirstLanguageScreen::OverlayName), nullptr);
  EXPECT_TRUE(picker_->UiInitialized());
  EXPECT_EQ(Network::GameText::Language(), "es");
  EXPECT_EQ(Find<Platform::Label>("controls")->Text(), "pista de escritorio") << "in the chosen language";
  EXPECT_FALSE(walker_->Paused()) << "the closing hide sets it back to the online panel's state";
  EXPECT_FALSE(Blocks(OpenWorld));
  EXPECT_NE(picker_->Object().GetComponent<OriginalUiAudio>(), nullptr);
  ASSERT_NE(shell_, nullptr);
  EXPECT_EQ(shell_->initialized, 1);
  EXPECT_EQ(Entries().size(), 3u);
  EXPECT_FALSE(PickerShown());
}

TEST_F(MapPickerStartTest, FirstRunWithoutAWarriorIsAPreviewAtOnce) {
  RegisterShell();
  Launch({.warrior = false}, {}, /*language=*/false);
  EXPECT_EQ(picker_->LanguageScreen(), nullptr);
  EXPECT_EQ(Find(Network::FirstLanguageScreen::OverlayName), nullptr);
  EXPECT_TRUE(picker_->UiInitialized());
  EXPECT_FALSE(walker_->Paused());
  EXPECT_EQ(shell_, nullptr) << "no shell without a playable character";
  EXPECT_EQ(picker_->Online(), nullptr);
  EXPECT_EQ(Find<Platform::Label>("controls")->Text(), "WASD") << "the desktop hint is for a playable character";
  // A scene without a playable character never wants a shell, so its absence is not worth a
  // warning either.
  EXPECT_EQ(Warnings("online shell"), 0u);
}

TEST_F(MapPickerStartTest, TranslatesTheDocumentThenHandsTheShellItsParts) {
  RegisterShell();
  Launch();
  EXPECT_EQ(Find<Platform::Button>("toggle")->Text(), "Maps");
  EXPECT_EQ(Find<Platform::TextField>("filter")->LabelText(), "Search");
  EXPECT_EQ(Find("picker")->Tooltip(), "Pick a map");
  EXPECT_EQ(Find<Platform::Label>("location")->Text(), "") << "empty stays empty";
  EXPECT_EQ(Find<Platform::Label>("controls")->Text(), "desktop hint");

  ASSERT_NE(shell_, nullptr);
  EXPECT_EQ(shell_->initialized, 1);
  EXPECT_EQ(shell_->givenRoot, &document_->Root());
  EXPECT_EQ(shell_->givenMap, map_);
  EXPECT_EQ(shell_->givenWalker, walker_);
  EXPECT_EQ(shell_->givenPicker, picker_);
  EXPECT_EQ(shell_->Object().GetComponent<MapPicker>(), picker_) << "on the scene entry's object";
  EXPECT_EQ(picker_->Online(), shell_);
}

TEST_F(MapPickerStartTest, WithoutARegisteredShellOneWarningSaysItIsAPreview) {
  Launch();
  // Runs more frames so that a warning repeated on each of them would push the count above one.
  Frames(3);
  EXPECT_EQ(picker_->Online(), nullptr);
  EXPECT_EQ(Warnings("No online shell is registered"), 1u);
}

TEST_F(MapPickerStartTest, ATouchDesktopHasTheTouchHintOverTheDesktopOne) {
  Launch({}, {"-kelvo-touch"});
  const std::string hint = Find<Platform::Label>("controls")->Text();
  EXPECT_NE(hint, "desktop hint");
  // Compared through the same text lookup, so the check holds whether or not the catalog
  // translates the hint.
  EXPECT_EQ(hint, Network::GameText::T(
                      "Joystick pentru deplasare · Atinge lumea pentru a selecta · Glisează pentru cameră · Două "
                      "degete pentru zoom"));
}

class MapPickerMissingTest : public MapPickerStartTest, public ::testing::WithParamInterface<const char*> {};

// Leaves out one document element per run and walks through the picker's features without it.
// Leaving out "picker" puts the filter and the list directly under the root, so just one element
// is absent in that run too.
TEST_P(MapPickerMissingTest, ADocumentWithoutAnElementSkipsWhatUsesItWithOneWarning) {
  const std::string missing = GetParam();
  RegisterShell();
  Launch({.omitted = {missing}});
  ASSERT_TRUE(picker_->UiInitialized());
  // Every path that reads the elements: the list, the filter, the read-out, the online state, a load.
  PressF6();
  Frames(2);
  EXPECT_TRUE(picker_->ListVisible());
  // All three scene names contain "test", so this filter runs the matching code yet keeps every
  // entry for the click below.
  if (auto* filter = Find<Platform::TextField>("filter")) filter->SetValue("TEST");
  picker_->SetOnlineState(true, false);
  picker_->SetOnlineState(false, false);
  PressF6();
  Frames(3);
  // The first count finds the warning that names the element, the second finds such warnings for
  // any element. Both being one means nothing else was reported and nothing was repeated. They are
  // taken before the load, since the next scene is built from the same description.
  EXPECT_EQ(Warnings("\"" + missing + "\""), 1u);
  EXPECT_EQ(Warnings("The map scene's UI document has no"), 1u) << "only " << missing;

  const std::vector<Platform::Button*> entries = Entries();
  // Without the list there are no entries to click, so that run ends here.
  if (entries.size() > 1) {
    ClickEntry(*entries[1]);
    Frames(1);
    EXPECT_EQ(Get<Platform::SceneManager>().ActiveScene().Name(), SceneB) << "loads without it";
  }
}

INSTANTIATE_TEST_SUITE_P(Elements, MapPickerMissingTest,
                         ::testing::Values("picker", "filter", "list", "location", "toggle", "controls"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace Kelvox::World::Testing
