/*
 * Follows the login form's remember toggle through the online panel: when a login and password are
 * saved, when they are filled in again and what makes them be forgotten. A test builds the panel,
 * usually swaps in sessions it feeds itself, logs in and then queues updates such as a roster or a
 * failure. The outcome is read from the preferences and the password field. The order is build,
 * FeedSessions, LogInWith, Feed, since each step uses what the one before it set up.
 */
#include <memory>
#include <string>
#include <vector>

#include "content/PatchContent.h"
#include "online/shell/PanelFixture.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Toggle.h"
#include "protocol/OnlineSession.Shared.h"

namespace Kelvox::Network::Testing {
namespace {

// The Android profile, whose keystore can protect a password, with the server's address as the game host and
// that host's content marked checked (two small packs from an https origin on it), so a login goes straight on;
// the premium step has tests of its own, so here the first roster shows at once.
class RememberedLoginTest : public PanelFixture {
 protected:
  // The content state is reset first so that an earlier test's checks don't carry over. The gate
  // is set on the panel that BuildTouch leaves in panel_, so a rebuild after a restart needs it
  // again.
  void BuildAndroid() {
    PatchContent::ResetForTests();
    BuildTouch({"-kelvo-platform=android"}, [this] { CheckGameHost(); });
    panel_->SetPatchGate(PatchGate::Immediate());
  }
  // Sessions fed by the test instead of the server.
  void FeedSessions() {
    // The factory ignores the host and credentials, so any password "connects". Each connect
    // replaces shared_, and Feed then reaches only the newest session.
    panel_->SetSessionFactory([this](std::string, Platform::SecretBytes, std::string, std::string, int32_t) {
      shared_ = std::make_shared<OnlineSession::Shared>();
      return std::make_shared<OnlineSession>(shared_);
    });
  }
  // Needs a login first, as shared_ is null until the factory has run. The roster is an empty list
  // rather than a null pointer, and one frame is run so the panel takes the update in.
  void Feed(Kind kind, std::string message = {}) {
    OnlineSession::Update update;
    update.Kind = kind;
    update.Message = std::move(message);
    update.Characters = std::make_shared<const std::vector<Character>>();
    shared_->incoming.Enqueue(std::move(update));
    Frames(1);
  }
  // The toggle is set before Connect, so the login starts with the wanted choice. A failed ASSERT
  // here leaves only this helper; the calling test goes on.
  void LogInWith(const std::string& login, const std::string& password, bool remember = true) {
    TypeCredentials(login, password);
    Named<Platform::Toggle>("front-remember").SetValue(remember);
    panel_->Connect();
    ASSERT_NE(panel_->Session(), nullptr) << Status();
  }
  std::optional<std::string> Stored(std::string_view key) { return Get<Platform::Preferences>().GetString(key); }
  std::string PasswordField() { return Named<Platform::TextField>("game-password").Value(); }

  std::shared_ptr<OnlineSession::Shared> shared_;
};

TEST_F(RememberedLoginTest, APasswordSavedWithTheToggleIsRefilledByTheNextRuntime) {
  BuildAndroid();
  LogInWith(Login, Password);
  // No FeedSessions here: this roster comes from the fixture's server, and the save is expected
  // once it has been handled.
  ASSERT_TRUE(UntilHandled(Kind::Roster));
  EXPECT_EQ(Stored(OnlinePanel::RememberedLogin), Login);
  ASSERT_TRUE(Stored(OnlinePanel::RememberedPassword).has_value());
  EXPECT_EQ(Stored(OnlinePanel::RememberedPassword)->find(Password), std::string::npos);

  runtime_.reset();
  BuildAndroid();
  EXPECT_EQ(Named<Platform::TextField>("game-login").Value(), Login);
  EXPECT_TRUE(Named<Platform::Toggle>("front-remember").Value());
  EXPECT_EQ(PasswordField(), Password);
}

TEST_F(RememberedLoginTest, OnlyTheFirstRosterOfALoginSaves) {
  BuildAndroid();
  FeedSessions();
  LogInWith("Ana", "secret-1");
  Feed(Kind::Roster);
  EXPECT_EQ(Stored(OnlinePanel::RememberedLogin), "Ana");
  // Deleting the entry makes a second save visible: if the next roster saved again, the login
  // would be back.
  Get<Platform::Preferences>().DeleteKey(OnlinePanel::RememberedLogin);
  Feed(Kind::Roster, "Imperiul a fost salvat.");
  EXPECT_FALSE(Stored(OnlinePanel::RememberedLogin).has_value());
}

TEST_F(RememberedLoginTest, TheStoredLoginMustMatchExactlyToRestore) {
  BuildAndroid();
  FeedSessions();
  LogInWith("Ana", "secret-1");
  Feed(Kind::Roster);
  panel_->Disconnect("x");
  EXPECT_EQ(PasswordField(), "secret-1") << "refilled after the disconnect";
  Named<Platform::TextField>("game-login").SetValue("ana");
  EXPECT_EQ(PasswordField(), "") << "an edited login drops the refilled password";
  // The second disconnect gives the panel another chance to refill, now with "ana" in the login
  // field.
  panel_->Disconnect("x");
  EXPECT_EQ(PasswordField(), "") << "\"ana\" is not the stored \"Ana\"";
}

TEST_F(RememberedLoginTest, AWrongPasswordForgetsOnlyTheStoredAccountsPassword) {
  BuildAndroid();
  FeedSessions();
  LogInWith("Ana", "secret-1");
  Feed(Kind::Roster);
  panel_->Disconnect("x");

  // Ion fails before any roster, so the stored account is still Ana and the failure concerns
  // someone else's password.
  LogInWith("Ion", "other-2");
  Feed(Kind::Failed, "WRONGPWD");
  EXPECT_TRUE(Stored(OnlinePanel::RememberedPassword).has_value()) << "another account leaves it alone";

  Named<Platform::TextField>("game-login").SetValue("Ana");
  LogInWith("Ana", "typo");
  // The rejected password is "typo", not the stored "secret-1"; the account alone decides, so the
  // stored one is dropped anyway.
  Feed(Kind::Failed, "WRONGPWD");
  EXPECT_FALSE(Stored(OnlinePanel::RememberedPassword).has_value());
  EXPECT_EQ(Stored(OnlinePanel::RememberedLogin), "Ana") << "the login stays";
}

TEST_F(RememberedLoginTest, TurningTheToggleOffForgetsBothAndEmptiesARefilledPassword) {
  BuildAndroid();
  FeedSessions();
  LogInWith("Ana", "secret-1");
  Feed(Kind::Roster);
  panel_->Disconnect("x");
  ASSERT_EQ(PasswordField(), "secret-1");
  // Takes effect at once, with no connect or frame in between.
  Named<Platform::Toggle>("front-remember").SetValue(false);
  EXPECT_FALSE(Stored(OnlinePanel::RememberedLogin).has_value());
  EXPECT_FALSE(Stored(OnlinePanel::RememberedPassword).has_value());
  EXPECT_EQ(PasswordField(), "");
}

TEST_F(RememberedLoginTest, ATypedPasswordIsNoLongerAutomatic) {
  BuildAndroid();
  FeedSessions();
  LogInWith("Ana", "secret-1");
  Feed(Kind::Roster);
  panel_->Disconnect("x");
  Named<Platform::TextField>("game-password").SetValue("secret-2");
  // The added blank counts as an edit of the login, the kind of change that empties a refilled
  // password; here the field was typed over first, so it stays.
  Named<Platform::TextField>("game-login").SetValue("Ana ");
  EXPECT_EQ(PasswordField(), "secret-2") << "a typed password survives an edit of the login";
}

// Off Android there is no keystore: the login is remembered and the password is not, with the save's warning.
TEST_F(RememberedLoginTest, WithoutAKeystoreOnlyTheLoginIsKept) {
  // Built without the Android argument, so saving the password fails while saving the login does
  // not.
  BuildTouch();
  FeedSessions();
  LogInWith("Ana", "secret-1");
  Feed(Kind::Roster);
  EXPECT_EQ(Stored(OnlinePanel::RememberedLogin), "Ana");
  EXPECT_FALSE(Stored(OnlinePanel::RememberedPassword).has_value());
  EXPECT_TRUE(log_.Contains("Could not save the remembered game password."));
  EXPECT_FALSE(log_.Contains("secret-1"));
}

}  // namespace
}  // namespace Kelvox::Network::Testing
