/*
 * Drives the touch build of the online panel's front door through its named elements: the tests
 * click, type and press keys, then read back classes, visibility and inline styles. The first
 * fixture leaves the build to its tests, while FrontFittingTest builds in SetUp with an Android
 * argument and then changes the reported screen. Screen changes are in pixels and the panel styles
 * in panel units, so expected values are divided by the panel's scale. A frame has to run between
 * changing the screen and reading a style, because the fitting happens during the frame.
 */
#include <string>
#include <vector>

#include "online/shell/PanelFixture.h"
#include "platform/app/Application.h"
#include "platform/app/Screen.h"
#include "platform/input/Key.h"
#include "platform/ui/Toggle.h"

namespace Kelvox::Network::Testing {
namespace {

class FrontDoorTest : public PanelFixture {};

TEST_F(FrontDoorTest, IsBuiltInCodeWithEveryNamedPartAndOpensAtOnce) {
  BuildTouch();
  ASSERT_NE(picker_->TouchControls(), nullptr);
  EXPECT_TRUE(PanelShown());
  EXPECT_TRUE(Named("online-panel").HasClass("front-door"));
  // The lookup stands inside a non-fatal check, so a missing part is reported by name and the loop
  // goes on to the rest.
  for (const char* name : {"front-safe", "front-login", "front-brand", "brand", "front-auth", "front-tabs",
                           "front-auth-scroll", "front-remember", "front-actions", "front-open-register",
                           "front-register-note", "front-servers", "front-server-heading", "front-server-close",
                           "front-server-channel", "front-footer", "front-settings", "close-online"}) {
    EXPECT_NO_THROW(Named(name)) << name;
  }
  auto& login = Named<Platform::TextField>("game-login");
  EXPECT_EQ(login.MaxLength(), OnlinePanel::LoginLimit);
  EXPECT_EQ(login.Placeholder(), "Utilizator");
  EXPECT_EQ(login.Keyboard(), Platform::TouchKeyboard::Ascii);
  EXPECT_TRUE(login.HasClass("front-input"));
  EXPECT_TRUE(Named<Platform::TextField>("game-password").IsPassword());
  EXPECT_TRUE(Named("front-auth-scroll").Contains(&Named("online-status")));
  EXPECT_FALSE(Named<Platform::Label>("online-status").RichText());
  // The character list is already there but hidden before a login; it sits in the same safe area
  // as the login form.
  EXPECT_FALSE(Named("character-list").Displayed());
  EXPECT_TRUE(Named("front-safe").Contains(&Named("character-list")));
  EXPECT_FALSE(Named<Platform::Toggle>("front-remember").Value()) << "nothing remembered yet";
}

TEST_F(FrontDoorTest, FooterAndServerCardButtons) {
  BuildTouch();
  auto& app = Get<Platform::Application>();
  ui_->Click("front-open-register");
  // The count is asserted first because the next line indexes the list, which must not be done on
  // an empty one.
  ASSERT_EQ(app.OpenedUrls().size(), 1u);
  EXPECT_EQ(app.OpenedUrls()[0], OnlinePanel::RegistrationPage);
  EXPECT_TRUE(OnlinePanel::RegistrationPage.starts_with("https://"));

  // Closing the server card only hides it. The settings button is the way back, so the card has to
  // be closed first for the second check to prove anything.
  ui_->Click("front-server-close");
  EXPECT_FALSE(Named("front-servers").Displayed());
  ui_->Click("front-settings");
  EXPECT_TRUE(Named("front-servers").Displayed());

  ui_->Click("close-online");
  EXPECT_TRUE(app.QuitRequested()) << "on touch the rebuilt close button quits";
}

TEST_F(FrontDoorTest, EnterInThePasswordFieldLogsIn) {
  BuildTouch();
  TypeCredentials(Login, Password);
  Named("game-password").Focus();
  ui_->PressKey(Platform::Key::Enter);
  // One entry after Enter shows that the key alone started the login, with no button clicked. The
  // roster has to be handled before the checks below, since its arrival swaps the login form for
  // the roster view.
  ASSERT_EQ(made_.size(), 1u);
  ASSERT_TRUE(UntilHandled(Kind::Roster));
  EXPECT_TRUE(Named("online-panel").HasClass("front-show-roster"));
  EXPECT_FALSE(Named("front-login").Displayed());
}

// The Android profile reports the on-screen keyboard; the panel's units are the screen's pixels here. The game
// host's content is checked, so the front door opens at once.
class FrontFittingTest : public PanelFixture {
 protected:
  void SetUp() override {
    BuildTouch({"-kelvo-platform=android"}, [this] { CheckGameHost(); });
    Frames(1);
  }
  Platform::Style& Safe() { return Named("front-safe").InlineStyle(); }
  Platform::Screen& TheScreen() { return Get<Platform::Screen>(); }
};

TEST_F(FrontFittingTest, TheKeyboardInsetsAtMostItsShareOfTheHeight) {
  const float height = static_cast<float>(TheScreen().Height());
  // The keyboard covers 0.8 of the height but the inset stops at 0.65. With a height of 1000
  // pixels and a scale of 2, the keyboard is 800 pixels tall, the inset is capped at 650, and the
  // style holds 325 panel units.
  TheScreen().SetKeyboard(true, Platform::Rect{0, 0, static_cast<float>(TheScreen().Width()), 0.8f * height});
  Frames(1);
  const float scale = Named("online-panel").GetPanel()->Scale();
  ASSERT_TRUE(Safe().bottom.has_value());
  EXPECT_FLOAT_EQ(Safe().bottom->value, 0.65f * height / scale);
  EXPECT_TRUE(Named("front-safe").HasClass("front-keyboard-open"));

  TheScreen().SetKeyboard(false, {});
  Frames(1);
  // With the keyboard gone the inset is written as zero rather than removed, so the style still
  // holds a value to read.
  EXPECT_FLOAT_EQ(Safe().bottom->value, 0);
  EXPECT_FALSE(Named("front-safe").HasClass("front-keyboard-open"));
}

TEST_F(FrontFittingTest, NarrowSafeAreasAreCompactAndAnUnchangedFrameWritesNoStyle) {
  const float scale = Named("online-panel").GetPanel()->Scale();
  const float height = static_cast<float>(TheScreen().Height());
  // The width is 1139 panel units turned into pixels, one unit short of the 1140 at which the
  // compact class goes away. The height leaves 10 pixels both above and below, so the expected top
  // is 10 pixels from whichever edge the rectangle is measured.
  TheScreen().SetSafeArea(Platform::Rect{40, 10, 1139 * scale, height - 20});
  Frames(1);
  EXPECT_TRUE(Named("front-safe").HasClass("front-compact"));
  EXPECT_FLOAT_EQ(Safe().left->value, 40 / scale);
  EXPECT_FLOAT_EQ(Safe().top->value, 10 / scale);

  // A value the fitting would not produce here serves as a marker: if either of the next two
  // frames wrote the style, 999 would be gone.
  Safe().left = Platform::Length::Px(999);
  Frames(2);
  EXPECT_FLOAT_EQ(Safe().left->value, 999) << "nothing changed, so nothing was written";

  // Only the width changes, yet the left inset is expected back at 40 pixels over the scale. One
  // changed measure is enough for the insets to be written again, which also clears the marker.
  TheScreen().SetSafeArea(Platform::Rect{40, 10, 1140 * scale, height - 20});
  Frames(1);
  EXPECT_FALSE(Named("front-safe").HasClass("front-compact"));
  EXPECT_FLOAT_EQ(Safe().left->value, 40 / scale);
}

}  // namespace
}  // namespace Kelvox::Network::Testing
