/*
 * Checks how the online panel works through the updates waiting in its session's queue when a
 * frame runs. The fixture gives the panel a session over a queue that the test fills, so a test
 * connects, feeds updates, runs one frame and then looks at the world's journal, the handled kinds
 * and the visible elements. World events are passed on in order, while a failure or a return to
 * character select clears the world. The tests also cover the texts shown for failures and how
 * long party names are kept.
 */
#include <memory>
#include <string>
#include <vector>

#include "online/shell/PanelFixture.h"
#include "online/shell/RecordingWorld.h"
#include "online/shell/PartyNameBook.h"
#include "protocol/OnlineSession.Shared.h"

namespace Kelvox::Network::Testing {
namespace {

// The panel's session here is fed by the test: updates land in its queue exactly as the network task puts them.
class PanelDrainTest : public PanelFixture {
 protected:
  // The factory must be set before Connect, which calls it. It wraps the fixture's queue and not a
  // new one, so the queue can still be read after the panel has dropped its session. The helper
  // returns void because ASSERT macros require that.
  void BuildFed() {
    Build();
    panel_->SetSessionFactory([this](std::string, Platform::SecretBytes, std::string, std::string, int32_t) {
      return std::make_shared<OnlineSession>(shared_);
    });
    ui_->Click("online-toggle");
    TypeCredentials(Login, Password);
    Named<Platform::TextField>("game-password").SetValue("sekret-77");
    panel_->Connect();
    ASSERT_NE(panel_->Session(), nullptr);
  }
  void Feed(Update update) { shared_->incoming.Enqueue(std::move(update)); }
  static Update Of(Kind kind, std::string message = {}) {
    Update update;
    update.Kind = kind;
    update.Message = std::move(message);
    // An empty list and not a null pointer, so an update that carries no characters can still be
    // read like one that does.
    update.Characters = std::make_shared<const std::vector<Character>>();
    return update;
  }

  std::shared_ptr<OnlineSession::Shared> shared_ = std::make_shared<OnlineSession::Shared>();
};

TEST_F(PanelDrainTest, AFailureEndsTheDrainAndLeavesTheRestWithTheOldSession) {
  BuildFed();
  auto& seen = journal_;  // outlives the runtime, which clears the world once more at shutdown
  panel_->SetWorld(std::make_unique<RecordingWorld>(seen));
  Update entered = Of(Kind::Entered);
  entered.Position.Name = "Wanderer";
  Feed(Of(Kind::Roster));
  Feed(Of(Kind::Failed, "ALREADY"));
  Feed(entered);
  // All three updates are queued before this single frame, so the drain itself has to stop at the
  // failure. The entry stays in the queue, where the test finds it below.
  Frames(1);

  EXPECT_EQ(handled_, (std::vector<Kind>{Kind::Roster, Kind::Failed}));
  EXPECT_EQ(seen, (std::vector<std::string>{"Clear"})) << "the entry behind the failure never reaches the world";
  EXPECT_EQ(panel_->Session(), nullptr);
  EXPECT_EQ(Status(), "Contul este deja conectat.");
  Update left;
  EXPECT_TRUE(shared_->incoming.TryDequeue(left));
  EXPECT_EQ(left.Kind, Kind::Entered);
}

TEST_F(PanelDrainTest, WorldUpdatesReachTheWorldInOrderAndNoticesOnlyInWorld) {
  BuildFed();
  auto& seen = journal_;  // outlives the runtime, which clears the world once more at shutdown
  panel_->SetWorld(std::make_unique<RecordingWorld>(seen));
  for (const char* text : {"one", "two"}) {
    Update world = Of(Kind::World);
    world.Event.Text = text;
    Feed(world);
  }
  Feed(Of(Kind::InitialWorldApplied));
  Frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"Receive one", "Receive two"}));
  // The third update is handled by the panel but leaves no entry in the world's journal.
  EXPECT_EQ(handled_.size(), 3u);
}

struct FailureCase {
  const char* message;
  const char* status;
};

// Adds only the parameter interface, because the fixture already derives from the test base class
// and TestWithParam would bring in a second one.
class FailureTableTest : public PanelDrainTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTableTest, LogsTheMessageShowsItsTextAndReturnsToTheLogin) {
  BuildFed();
  Feed(Of(Kind::Failed, GetParam().message));
  Frames(1);
  EXPECT_EQ(Status(), GetParam().status);
  EXPECT_TRUE(log_.Contains(std::string("Game session ended: ") + GetParam().message));
  // The log gets the server's raw message, but the game password typed in BuildFed must not turn
  // up in it.
  EXPECT_FALSE(log_.Contains("sekret-77"));
  EXPECT_EQ(panel_->Session(), nullptr);
  EXPECT_TRUE(PanelShown());
  EXPECT_TRUE(Named("connect").Enabled());
  EXPECT_TRUE(Named("credentials").Displayed());
  EXPECT_EQ(Named<Platform::Button>("online-toggle").Text(), "Conectare");
}

constexpr const char* Wrong = "Cont de joc sau parolă incorectă.";
constexpr const char* Maintenance = "Serverul este în mentenanță.";
constexpr const char* Generic = "Conexiunea la server a eșuat. Încearcă din nou.";

// Several codes share one text, and whatever is not a known code, the empty message included,
// falls back to the generic one.
INSTANTIATE_TEST_SUITE_P(
    Messages, FailureTableTest,
    ::testing::Values(FailureCase{"NOID", Wrong}, FailureCase{"WRONGPWD", Wrong},
                      FailureCase{"ALREADY", "Contul este deja conectat."}, FailureCase{"MAINT", Maintenance},
                      FailureCase{"SHUTDOWN", Maintenance},
                      FailureCase{"VERSION", "Actualizarea necesită o versiune mai nouă a aplicației Tamsko."},
                      FailureCase{"Connection refused", Generic}, FailureCase{"", Generic}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores and must not be empty, so
      // "Connection refused" loses its space and the empty message is called Empty.
      std::string name = info.param.message;
      std::erase_if(name, [](char c) { return c == ' '; });
      return name.empty() ? std::string("Empty") : name;
    });

TEST_F(PanelDrainTest, CharacterSelectClearsTheWorldAndThePartyNamesAndShowsItsRoster) {
  BuildFed();
  auto& seen = journal_;  // outlives the runtime, which clears the world once more at shutdown
  panel_->SetWorld(std::make_unique<RecordingWorld>(seen));
  // Both name lists are filled first, so finding them empty afterwards proves that they were
  // cleared.
  panel_->PartyNames()[7] = "Ionel";
  panel_->GuildNames()[3] = "Lupii";
  Update back = Of(Kind::CharacterSelect);
  back.Characters = std::make_shared<const std::vector<Character>>(
      std::vector<Character>{Character{.Slot = 0, .Level = 4, .Name = "Wanderer", .X = 12800, .Y = 25600}});
  Feed(back);
  Frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"Clear"}));
  EXPECT_TRUE(panel_->PartyNames().empty());
  EXPECT_TRUE(panel_->GuildNames().empty());
  EXPECT_EQ(panel_->SelectedName(), "");
  EXPECT_TRUE(PanelShown());
  const auto entries = Named("character-list").Query<Platform::Button>();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->Text(), "Wanderer  ·  Nivel 4");
}

// The names are kept in a book under the social identity, so they can be found without the panel
// that stored them. Connecting with another login gives another identity, whose list starts empty.
TEST_F(PanelDrainTest, PartyNamesSurviveOnlyTheSameIdentity) {
  BuildFed();
  const std::string identity = panel_->SocialIdentity();
  panel_->PartyNames()[7] = "Ionel";
  EXPECT_EQ(PartyNameBook::For(identity).at(7), "Ionel") << "a travelling scene's panel finds them";
  panel_->Disconnect("x");
  TypeCredentials("altcineva", Password);
  panel_->Connect();
  EXPECT_TRUE(panel_->PartyNames().empty());
}

}  // namespace
}  // namespace Kelvox::Network::Testing
