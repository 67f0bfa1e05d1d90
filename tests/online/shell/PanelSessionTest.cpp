/*
 * Follows a session after the login: selection and world entry, refusal by the server, closing,
 * destruction of the panel, and adoption of a session made elsewhere. The end of a session is
 * checked on the panel, where Session() turns null or changes, and for real logins often on the
 * server too, through WaitForSessionEnd. Where the order of world and session matters, a
 * RecordingWorld replaces the default one before the login.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "online/shell/PanelFixture.h"
#include "online/shell/RecordingWorld.h"
#include "protocol/OnlineSession.Shared.h"

namespace Kelvox::Network::Testing {
namespace {

class PanelSessionTest : public PanelFixture {};

// Login, the desktop list, a press, and the server's entry reaching the world: the default world has no map for
// it, so the session ends with the map text.
TEST_F(PanelSessionTest, DesktopRosterSelectsAndTheEntryReachesTheWorld) {
  // Seeded before the login, so the roster the server sends already holds the character.
  SeedCharacter();
  Build();
  LogIn();
  EXPECT_EQ(Status(), "Alege un războinic.");
  EXPECT_FALSE(Named("credentials").Displayed());
  const auto entries = Named("character-list").Query<Platform::Button>();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0]->HasClass("map-entry"));
  EXPECT_EQ(entries[0]->Text(), "Wanderer  ·  Nivel 1");
  ASSERT_TRUE(entries[0]->Enabled());

  EXPECT_EQ(entries[0]->Name(), "roster-entry-0");
  ui_->Click("roster-entry-0");
  EXPECT_EQ(Status(), "Se încarcă personajul…");
  // The list is disabled while the entry is pending, so a second press cannot select again.
  EXPECT_FALSE(Named("character-list").Enabled());
  EXPECT_EQ(panel_->SelectedName(), "Wanderer");
  EXPECT_EQ(panel_->SelectedLevel(), 1);

  ASSERT_TRUE(UntilHandled(Kind::Entered));
  EXPECT_EQ(panel_->Session(), nullptr);
  EXPECT_EQ(Status(), "Harta cerută de server nu este disponibilă în acest client.");
  EXPECT_TRUE(PanelShown());
  EXPECT_EQ(panel_->SelectedName(), "") << "leaving the world forgets the selection";
  EXPECT_TRUE(world_.WaitForSessionEnd(Login, Patience));
}

TEST_F(PanelSessionTest, AWrongPasswordComesBackAsOneFailureWithoutThePassword) {
  Build();
  ui_->Click("online-toggle");
  TypeCredentials(Login, "wrong-pass-93");
  ui_->Click("connect");
  ASSERT_TRUE(UntilHandled(Kind::Failed));
  EXPECT_EQ(Status(), "Cont de joc sau parolă incorectă.");
  EXPECT_TRUE(log_.Contains("Game session ended: WRONGPWD"));
  // The typed password is distinctive, so a match in any log line could only be a leak of it.
  for (const auto& line : log_.Lines()) EXPECT_EQ(line.text.find("wrong-pass-93"), std::string::npos);
  EXPECT_EQ(panel_->Session(), nullptr);
  EXPECT_TRUE(Named("connect").Enabled());
}

TEST_F(PanelSessionTest, DestroyingThePanelClearsTheWorldFirstThenStopsTheSession) {
  Build();
  auto& seen = journal_;  // outlives the runtime, which clears the world once more at shutdown
  auto world = std::make_unique<RecordingWorld>(seen);
  // Static because the clear at shutdown runs after the test body has returned, when a local would
  // be gone. It is reset below, since a static keeps its value if the test is repeated in one
  // process.
  static bool sessionDuringClear;
  sessionDuringClear = false;
  world->onClear = [&] { sessionDuringClear = panel_->Session() != nullptr; };
  panel_->SetWorld(std::move(world));
  LogIn();
  panel_->Object().Destroy();
  Frames(1);
  // True only if Session() was still set when the world was cleared, which proves the order; the
  // wait below then proves that the session was stopped as well.
  EXPECT_TRUE(sessionDuringClear);
  EXPECT_TRUE(world_.WaitForSessionEnd(Login, Patience));
}

TEST_F(PanelSessionTest, CloseForPatchDisconnectsOnlyALiveSession) {
  Build();
  // Without a session the call leaves the status empty; the same call after the login ends the
  // session and shows the update text.
  panel_->CloseForPatch();
  EXPECT_EQ(Status(), "");
  LogIn();
  panel_->CloseForPatch();
  EXPECT_EQ(panel_->Session(), nullptr);
  EXPECT_EQ(Status(), "Se instalează o actualizare.");
}

class AdoptionTest : public PanelFixture {
 protected:
  // The development start point, where the flat map has ground.
  Position At() const {
    Position position;
    position.Name = "Wanderer";
    position.X = 12800;
    position.Y = 25600;
    return position;
  }
  // Kept by the test so that the stopped flag can be read even after the panel has dropped its
  // session.
  std::shared_ptr<OnlineSession::Shared> shared_ = std::make_shared<OnlineSession::Shared>();
};

TEST_F(AdoptionTest, AdoptingADifferentSessionStopsTheOldOneAndEntersWithoutTheLogin) {
  Build();
  auto& seen = journal_;  // outlives the runtime, which clears the world once more at shutdown
  panel_->SetWorld(std::make_unique<RecordingWorld>(seen));
  LogIn();
  auto travelling = std::make_shared<OnlineSession>(shared_);
  OnlineSession* adopted = travelling.get();
  // Passes a copy of the pointer, so the very same session can be offered again below.
  panel_->AdoptWorldSession(travelling, At(), "Wanderer", 7, "host:ana");

  EXPECT_EQ(panel_->Session().get(), adopted);
  EXPECT_EQ(panel_->SelectedName(), "Wanderer");
  EXPECT_EQ(panel_->SelectedLevel(), 7);
  EXPECT_EQ(panel_->SocialIdentity(), "host:ana");
  EXPECT_EQ(seen.back(), "Enter Wanderer");
  EXPECT_TRUE(world_.WaitForSessionEnd(Login, Patience)) << "the logged-in session was stopped";

  // The same session once more: nothing happens.
  panel_->AdoptWorldSession(std::move(travelling), At(), "Wanderer", 7, "host:ana");
  EXPECT_EQ(panel_->Session().get(), adopted);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "Enter Wanderer"), 1);
  // Stopping the old session on each adoption would here stop the adopted one itself, so the
  // repeat has to be recognised first.
  EXPECT_FALSE(shared_->stopped.load());
}

TEST_F(AdoptionTest, AdoptionBeforeInitializeStopsTheSessionWithAWarning) {
  Build();
  // A second panel on the same object that never gets Initialize, so it has no map or elements to
  // enter the world with.
  auto& early = panel_->Object().AddComponent<OnlinePanel>();
  early.AdoptWorldSession(std::make_unique<OnlineSession>(shared_), At(), "Wanderer", 1, "host:ana");
  EXPECT_TRUE(shared_->stopped.load());
  EXPECT_EQ(early.Session(), nullptr);
  EXPECT_TRUE(log_.Contains("never initialized"));
}

}  // namespace
}  // namespace Kelvox::Network::Testing
