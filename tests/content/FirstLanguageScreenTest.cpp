#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "content/FirstLanguageScreen.h"
#include "content/GameText.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UiDriver.h"

namespace Kelvox::Network {
namespace {

using Platform::Button;
using Platform::Color;
using Platform::Element;
using Platform::Label;

constexpr Color kNormal{0.17f, 0.13f, 0.08f, 1};
constexpr Color kChosen{0.4f, 0.3f, 0.15f, 1};

class FirstLanguageScreenTest : public Testing::ContentFixture {
 protected:
  void SetUp() override {
    Start();
    overlay_ = &FirstLanguageScreen::Show(panel_.Root(), [this] { ++finished_; });
  }

  Label& Title() { return static_cast<Label&>(*overlay_->Children()[0]->Children()[1]); }
  Button& Named(std::string_view name) { return ui_.Get<Button>(name); }
  Color Background(std::string_view name) { return Named(name).InlineStyle().backgroundColor.value_or(Color{}); }
  void ExpectChosen(std::string_view code) {
    for (const char* other : {"en", "es", "ro"}) {
      EXPECT_EQ(Background(std::string("language-") + other), other == code ? kChosen : kNormal) << other;
    }
  }

  Platform::Panel panel_;
  Platform::UiDriver ui_{panel_.Root()};
  Element* overlay_ = nullptr;
  int finished_ = 0;
};

TEST_F(FirstLanguageScreenTest, ShowsTheLanguagesWithEnglishChosen) {
  EXPECT_EQ(overlay_->Name(), "first-language-screen");
  EXPECT_EQ(overlay_->Parent(), &panel_.Root());
  const auto& style = overlay_->InlineStyle();
  EXPECT_EQ(style.position, Platform::Position::Absolute);
  EXPECT_EQ(style.left, Platform::Length::Px(0));
  EXPECT_EQ(style.bottom, Platform::Length::Px(0));
  EXPECT_EQ(overlay_->Layout().width, Platform::Panel::DefaultScreenSize.x) << "covers the whole panel";

  std::vector<std::string> labels;
  for (const char* code : {"en", "es", "ro"}) labels.push_back(Named(std::string("language-") + code).Text());
  EXPECT_EQ(labels, (std::vector<std::string>{"English", "Español", "Română"}));
  EXPECT_EQ(Title().Text(), "Choose your language");
  EXPECT_EQ(Named("language-continue").Text(), "Continue");
  EXPECT_EQ(Background("language-continue"), (Color{0.34f, 0.19f, 0.08f, 1}));
  ExpectChosen("en");
  EXPECT_EQ(finished_, 0);
}

TEST_F(FirstLanguageScreenTest, ChoosingALanguageShowsItsOwnTexts) {
  struct Case {
    const char* code = "";
    const char* title = "";
    const char* action = "";
  };
  const Case cases[] = {{"es", "Elige tu idioma", "Continuar"},
                        {"ro", "Alege limba jocului", "Continuă"},
                        {"en", "Choose your language", "Continue"},
                        {"es", "Elige tu idioma", "Continuar"}};
  for (const Case& c : cases) {
    ui_.Click(std::string("language-") + c.code);
    EXPECT_EQ(Title().Text(), c.title);
    EXPECT_EQ(Named("language-continue").Text(), c.action);
    ExpectChosen(c.code);
  }
  EXPECT_FALSE(GameText::HasSelection()) << "choosing is not confirming";
  EXPECT_EQ(finished_, 0);
}

TEST_F(FirstLanguageScreenTest, ContinueStoresTheChoiceRemovesTheOverlayAndFinishesOnce) {
  ui_.Click("language-es");
  ui_.Click("language-continue");
  EXPECT_EQ(finished_, 1);
  EXPECT_EQ(panel_.Root().Find("first-language-screen"), nullptr);
  EXPECT_EQ(panel_.Root().Find("language-continue"), nullptr);
  EXPECT_EQ(GameText::Language(), "es");

  runtime_.reset();  // saved now, not only at shutdown: a new process finds it
  GameText::ResetForTests();
  Start();
  EXPECT_EQ(Get<Platform::Preferences>().GetString("Kelvox.GameLanguage"), "es");
  EXPECT_EQ(finished_, 1);
}

TEST_F(FirstLanguageScreenTest, AChoiceThatCannotBeSavedStillClosesTheOverlay) {
  std::filesystem::create_directories(DataFolder() / "preferences.json");
  ui_.Click("language-ro");
  ui_.Click("language-continue");
  EXPECT_EQ(finished_, 1);
  EXPECT_EQ(panel_.Root().Find("first-language-screen"), nullptr);
  EXPECT_EQ(GameText::Language(), "ro");
  EXPECT_TRUE(log_.Contains("Preferences were not saved"));
}

}  // namespace
}  // namespace Kelvox::Network
