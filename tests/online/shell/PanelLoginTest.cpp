/*
 * Drives the panel's login from the typed credentials and the server variable to the call of the
 * session factory. A refused input has to stop before the factory, so made_ stays empty, while an
 * accepted one leaves a single entry there with the login, host and release. Build comes first in
 * each test, since panel_ and ui_ are null until it has run.
 */
#include <memory>
#include <string>

#include "online/shell/PanelFixture.h"
#include "protocol/OnlineSession.Shared.h"

namespace Kelvox::Network::Testing {
namespace {

// A null host keeps the fixture's own server address, so only the credentials can cause the
// refusal. A given host goes into KELVO_SERVER_HOST as it is, beside a filled login and password.
struct RefusedLogin {
  const char* name;
  const char* login;
  const char* password;
  const char* host;
  const char* status;
};

class RefusedLoginTest : public PanelFixture, public ::testing::WithParamInterface<RefusedLogin> {};

// Each refusal leaves no session behind and the connect button usable.
TEST_P(RefusedLoginTest, ShowsTheStatusAndMakesNoSession) {
  const RefusedLogin& c = GetParam();
  Build({}, c.host != nullptr ? std::optional<std::string>(c.host) : std::nullopt);
  ui_->Click("online-toggle");
  TypeCredentials(c.login, c.password);
  ui_->Click("connect");
  // The test steps no frames after the click: the refusal is there at once, without an answer from
  // the server.
  EXPECT_EQ(Status(), c.status);
  EXPECT_TRUE(made_.empty());
  EXPECT_EQ(panel_->Session(), nullptr);
  EXPECT_TRUE(Named("connect").Enabled());
}

constexpr const char* Missing = "Introdu contul de joc și parola.";
constexpr const char* BadHost = "Introdu adresa IP sau numele serverului.";

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedLoginTest,
                         ::testing::Values(RefusedLogin{"EmptyLogin", "", "kelvox-dev", nullptr, Missing},
                                           RefusedLogin{"BlankLogin", "   ", "kelvox-dev", nullptr, Missing},
                                           RefusedLogin{"EmptyPassword", "kelvox", "", nullptr, Missing},
                                           RefusedLogin{"BlankHost", "kelvox", "x", "bad host!", BadHost},
                                           RefusedLogin{"UrlHost", "kelvox", "x", "http://x", BadHost},
                                           RefusedLogin{"PathHost", "kelvox", "x", "a/b", BadHost},
                                           RefusedLogin{"PortHost", "kelvox", "x", "x:30001", BadHost}),
                         [](const auto& info) { return std::string(info.param.name); });

class PanelLoginTest : public PanelFixture {};

TEST_F(PanelLoginTest, LoginReachesTheServerTrimmedAndOnlyOnce) {
  Build();
  ui_->Click("online-toggle");
  TypeCredentials("  kelvox  ", Password);
  ui_->Click("connect");
  ui_->Click("connect");  // disabled now
  panel_->Connect();      // and a session exists anyway

  ASSERT_EQ(made_.size(), 1u);
  EXPECT_EQ(made_[0].login, "kelvox");
  EXPECT_EQ(made_[0].host, address_.Ip());
  EXPECT_EQ(made_[0].release, OnlinePanel::DesktopRelease);
  // The field is emptied once the password has gone to the session, so it does not linger in the
  // UI.
  EXPECT_EQ(Named<Platform::TextField>("game-password").Value(), "");
  EXPECT_FALSE(Named("connect").Enabled());
  EXPECT_EQ(Status(), "Se conectează la serverul WSL…");
  EXPECT_TRUE(PanelShown());
  // The development account answers only to its exact name.
  ASSERT_TRUE(UntilHandled(Kind::Roster));
  // No character was seeded for this account, so the roster arrives empty.
  EXPECT_EQ(Status(), "Contul nu are personaje.");
  // The identity is host, colon and trimmed login, so the spaces typed around the name do not
  // become part of it.
  EXPECT_EQ(panel_->SocialIdentity(), address_.Ip() + ":kelvox");
}

// Sessions over a state with no network task: the address is all this test looks at.
struct ServerVariable {
  const char* name;
  std::optional<std::string> value;
};

class ServerAddressTest : public PanelFixture, public ::testing::WithParamInterface<ServerVariable> {};

TEST_P(ServerAddressTest, FallsBackToTheLoopbackAddressWithTheDesktopRelease) {
  // For an absent value the third argument is false and the variable is not set at all; the other
  // two cases set it to text with nothing left after trimming.
  Build({}, GetParam().value, GetParam().value.has_value());
  panel_->SetSessionFactory([this](std::string login, Platform::SecretBytes, std::string host, std::string language,
                                   int32_t release) {
    made_.push_back({login, host, language, release});
    return std::make_shared<OnlineSession>(std::make_shared<OnlineSession::Shared>());
  });
  EXPECT_EQ(OnlinePanel::ServerAddress(), "127.0.0.1");
  // The panel is still closed here, so Connect is called directly instead of through a click.
  TypeCredentials(Login, Password);
  panel_->Connect();
  ASSERT_EQ(made_.size(), 1u);
  EXPECT_EQ(made_[0].host, "127.0.0.1");
  // The number is written out, so changing OnlinePanel::DesktopRelease alone makes this test fail.
  EXPECT_EQ(made_[0].release, 19);
}

INSTANTIATE_TEST_SUITE_P(Variable, ServerAddressTest,
                         ::testing::Values(ServerVariable{"Unset", std::nullopt}, ServerVariable{"Blank", "   "},
                                           ServerVariable{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelLoginTest, ServerAddressIsTheTrimmedVariable) {
  Build({}, "  " + address_.Ip() + "\t");
  EXPECT_EQ(OnlinePanel::ServerAddress(), address_.Ip());
}

TEST_F(PanelLoginTest, TheToggleOpensAndClosesTheDesktopPanelAndFocusesTheLogin) {
  Build();
  EXPECT_FALSE(PanelShown());
  EXPECT_TRUE(Named("online-toggle").Displayed());
  ui_->Click("online-toggle");
  EXPECT_TRUE(PanelShown());
  EXPECT_TRUE(Named("game-login").IsFocused());
  // The scene adds a plain text field; turning it into a password field is the panel's work.
  EXPECT_TRUE(Named<Platform::TextField>("game-password").IsPassword());
  ui_->Click("online-toggle");
  EXPECT_FALSE(PanelShown());
}

TEST_F(PanelLoginTest, CloseEndsTheSessionAndHides) {
  Build();
  LogIn();
  ui_->Click("close-online");
  EXPECT_EQ(panel_->Session(), nullptr);
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(Status(), "Sesiune închisă.");
  // The server sees the end on its own time, so this waits up to Patience instead of checking at
  // once.
  EXPECT_TRUE(world_.WaitForSessionEnd(Login, Patience));
}

}  // namespace
}  // namespace Kelvox::Network::Testing
