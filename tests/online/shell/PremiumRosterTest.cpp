/*
 * Exercises the premium step between a login and its roster: the panel keeps the roster back, asks
 * the patch server for a permit, fetches and mounts the premium pack, and shows the roster once
 * the mount stands. The tests steer the step with knobs that hold, refuse or falsify a response,
 * or replace the game session with one whose updates they enqueue themselves. BuildChecked comes
 * first, since the login form opens after the host's check, and Connect then starts the session.
 * The last test searches the log and the data folder for the credentials after a full login.
 */
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "online/shell/PatchGateFixture.h"
#include "platform/text/Base64.h"
#include "protocol/OnlineSession.Shared.h"

namespace Kelvox::Network::Testing {
namespace {

namespace fs = std::filesystem;
using PatchServer::PathKnob;

constexpr std::string_view Authorizing = "Se autorizează descărcarea resurselor…";
constexpr std::string_view Loading = "Se încarcă modelele și iconițele…";
constexpr std::string_view ConnectionFailed = "Conexiunea la server a eșuat. Încearcă din nou.";

// Binary mode keeps the bytes as they are on disk, which matters for the packs. A file that cannot
// be opened gives an empty string.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The game host's content is checked by the panel's own gate against the patch server, so a login goes on to
// the premium step.
class PremiumRosterTest : public PatchGateFixture {
 protected:
  // Publishes the content with the given premium pack and runs until the gate's overlay is gone,
  // so that a test starts with a checked host and an open form.
  void BuildChecked(const PatchPublishing::Fill& premium = StandardPremium) {
    BuildAndroid([&] { Publish(premium); });
    ASSERT_TRUE(Drive([this] { return Overlays().empty(); }));
    ASSERT_TRUE(LoginShown());
  }
  // Needs the login form on screen. The session is expected right after the click, with no frame
  // in between.
  void Connect() {
    TypeCredentials(Login, Password);
    ui_->Click("connect");
    ASSERT_NE(panel_->Session(), nullptr) << Status();
  }
  // Sessions fed by the test instead of the game server.
  void FeedSessions() {
    // Has to be set before Connect, whose click creates the session. A new session gets a new
    // shared_, so Feed reaches the newest one.
    panel_->SetSessionFactory([this](std::string, Platform::SecretBytes, std::string, std::string, int32_t) {
      shared_ = std::make_shared<OnlineSession::Shared>();
      return std::make_shared<OnlineSession>(shared_);
    });
  }
  // Enqueues one update where the fed session reads it and runs a single frame for the panel to
  // take it. shared_ is null until a fed session exists, so FeedSessions and Connect come first.
  void Feed(Kind kind, uint8_t empire = 0, std::vector<Character> characters = {}) {
    OnlineSession::Update update;
    update.Kind = kind;
    update.Empire = empire;
    update.Characters = std::make_shared<const std::vector<Character>>(std::move(characters));
    shared_->incoming.Enqueue(std::move(update));
    Frames(1);
  }
  // The knob's response holds in the server until it is released.
  void Hold(const std::string& path) { patch_.Server().SetKnob(path, PathKnob{.holdAfterBytes = 0}); }
  bool UntilHolding(const std::string& path) {
    return Until([&] { return patch_.Server().WaitUntilHolding(path, {}); });
  }
  void Permit(std::string_view token, std::string_view key) {
    // The body replaces the server's own permit. The JSON library sorts the keys, so Permit("",
    // "a2V5") answers {"key":"a2V5","token":""}.
    patch_.Server().SetKnob(std::string(Authorize),
                            PathKnob{.body = nlohmann::json{{"token", token}, {"key", key}}.dump()});
  }
  // The encrypted file already in the cache, as an earlier login left it.
  void CacheEncryptedFile() {
    // copy_file neither creates the folder nor replaces an existing file, and throws in both
    // cases. So the folder is made first, and this must run before a login has fetched the pack.
    const fs::path cache = DataFolder() / PatchContent::CacheFolder;
    fs::create_directories(cache);
    fs::copy_file(patch_.Root() / PremiumPath(), cache / PatchPublishing::FileOf(premium_));
  }
  bool BackAtLogin() { return panel_->Session() == nullptr && LoginShown(); }

  // The update queue of the fed session; stays null in the tests that talk to the game server.
  std::shared_ptr<OnlineSession::Shared> shared_;
};

TEST_F(PremiumRosterTest, TheFirstRosterWaitsForThePremiumPackAndShowsOnceItIsMounted) {
  BuildChecked();
  Connect();
  ASSERT_TRUE(UntilHandled(Kind::Roster));
  PatchScreen* screen = Overlay();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->Title(), PremiumTitle);
  EXPECT_FALSE(screen->Primary().Displayed()) << "no retry";
  EXPECT_FALSE(RosterShown());

  // Gathers the texts the overlay shows, one entry per change: polls that see A, A, B leave [A,
  // B]. The checks name the first and the last alone, so the texts between them are free to
  // change.
  std::vector<std::string> statuses;
  bool mountedWhenShown = false;
  ASSERT_TRUE(Drive([&] {
    if (Overlay() != nullptr && (statuses.empty() || statuses.back() != Overlay()->Status())) {
      statuses.push_back(Overlay()->Status());
    }
    // Read in the same poll that ends the loop, so its last value tells whether the pack was
    // mounted when the roster was first seen.
    mountedWhenShown = MountsLoadable();
    return RosterShown();
  }));
  EXPECT_TRUE(mountedWhenShown) << "the roster came before the premium pack";
  EXPECT_TRUE(Overlays().empty());
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), Authorizing);
  EXPECT_EQ(statuses.back(), Loading);
  const auto posts = patch_.Server().RequestsFor(Authorize);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(posts[0].body)["login"], Login);
  EXPECT_NE(panel_->Session(), nullptr);
}

TEST_F(PremiumRosterTest, ARosterDuringThePremiumStepReplacesTheHeldOneAndLaterRostersApplyDirectly) {
  BuildChecked();
  FeedSessions();
  // Set before the connect, so the step stalls at the authorization and leaves time for a second
  // roster.
  Hold(std::string(Authorize));
  Connect();
  // This roster has empire 0 and no characters, the next one empire 3 and a character in slot 2.
  // The chosen empire and the selected slot thus show which of them was applied.
  Feed(Kind::Roster);
  ASSERT_TRUE(UntilHolding(std::string(Authorize)));
  Character warrior;
  warrior.Slot = 2;
  warrior.Name = "Ionel";
  Feed(Kind::Roster, 3, {warrior});
  EXPECT_FALSE(RosterShown()) << "the newer roster waits too";

  patch_.Server().Release(Authorize);
  // Release frees the answer already held; clearing the knob keeps the path from holding a later
  // one.
  patch_.Server().ClearKnob(Authorize);
  ASSERT_TRUE(Drive([this] { return RosterShown(); }));
  EXPECT_TRUE(MountsLoadable());
  EXPECT_TRUE(panel_->EmpireChosen()) << "the newest roster, with its character, is the one shown";
  EXPECT_EQ(panel_->SelectedSlot(), 2);
  EXPECT_NO_THROW(ui_->Get("roster-select-2"));

  Character shaman;
  shaman.Slot = 4;
  shaman.Name = "Maria";
  Feed(Kind::Roster, 3, {shaman});
  EXPECT_EQ(panel_->SelectedSlot(), 4) << "applied in the frame it came";
  EXPECT_TRUE(Overlays().empty());
  // The third roster did not start the premium step again.
  EXPECT_EQ(RequestCount(Authorize), 1u);
}

// Breaks a cycle: Failure names the fixture in a callback, and the fixture's base takes Failure as
// its parameter type.
class PremiumFailureRosterTest;

// Each of the premium step's failures: the login form shows its text, and nothing premium stays.
struct Failure {
  // Becomes the end of the test's name, so it must be unique and consist of letters, digits and
  // underscores.
  const char* name = "";
  // Runs after the host's check and before the connect, so its knobs meet the premium step and not
  // the gate. Empty when the row needs none.
  std::function<void(PremiumFailureRosterTest&)> arrange{};
  std::string_view text{};
  // The content of the premium pack that BuildChecked publishes for this row.
  PatchPublishing::Fill premium = StandardPremium;
  // Runs right after the connect, before the first roster.
  std::function<void()> connected{};
};

// googletest finds this by its name and prints the row's name; without it a failing case would
// show the bytes of the struct.
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

// The rows' lambdas are not members of the fixture, so the helpers they call are made public here.
class PremiumFailureRosterTest : public PremiumRosterTest, public ::testing::WithParamInterface<Failure> {
 public:
  void Knob(const std::string& path, PathKnob knob) { patch_.Server().SetKnob(path, std::move(knob)); }
  using PremiumRosterTest::CacheEncryptedFile;
  using PremiumRosterTest::Permit;
  using PatchGateFixture::PremiumPath;
};

// One row per failure: content forgotten, authorization refused, permit without a token, wrong
// pack bytes, unreadable key, and a pack that lacks the expected mounts. To add a row, pick the
// status text the panel shows for it.
const Failure kFailures[] = {
    {"ContentForgottenSinceTheLogin", nullptr, "Resursele jocului trebuie verificate înainte de conectare.",
     StandardPremium, [] { PatchContent::Reset(); }},
    {"AuthorizeAnswers500", [](PremiumFailureRosterTest& t) { t.Knob("authorize", PathKnob{.status = 500}); },
     "Accesul la resursele premium nu a putut fi verificat."},
    {"PermitWithoutToken", [](PremiumFailureRosterTest& t) { t.Permit("", "a2V5"); },
     "Serverul a trimis o autorizare incompletă."},
    {"PackOfAnotherHash",
     [](PremiumFailureRosterTest& t) { t.Knob(t.PremiumPath(), PathKnob{.wrongContent = true}); },
     "Pachetul premium nu a trecut verificarea."},
    {"KeyNotBase64",
     [](PremiumFailureRosterTest& t) {
       // With the pack in the cache, the row is about the key and not about a download under an
       // invented token.
       t.CacheEncryptedFile();
       t.Permit("token", "not*base64");
     },
     "Pachetul premium nu poate fi decriptat."},
    {"PackWithoutMounts", nullptr, "Pachetul premium nu este compatibil cu acest client.",
     [](Platform::PackWriter& w) { w.AddText("KelvoxPremium/models", "models"); }},
};

TEST_P(PremiumFailureRosterTest, DisconnectsWithItsTextAndMountsNothing) {
  const Failure& failure = GetParam();
  BuildChecked(failure.premium);
  if (failure.arrange) failure.arrange(*this);
  Connect();
  if (failure.connected) failure.connected();
  ASSERT_TRUE(UntilHandled(Kind::Roster));
  ASSERT_TRUE(Drive([this] { return panel_->Session() == nullptr; }));
  // Runs on after the session has gone, so a roster or an overlay that came late would be seen
  // below.
  Frames(3);

  EXPECT_EQ(Status(), failure.text);
  EXPECT_TRUE(BackAtLogin());
  EXPECT_FALSE(RosterShown());
  EXPECT_TRUE(Overlays().empty());
  EXPECT_TRUE(PremiumEmpty());
  EXPECT_FALSE(MountsLoadable());
}

// The row's name ends the case's name, as in
// Rows/PremiumFailureRosterTest.DisconnectsWithItsTextAndMountsNothing/KeyNotBase64.
INSTANTIATE_TEST_SUITE_P(Rows, PremiumFailureRosterTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// A session that ends while the premium step runs stops it: the held roster is never shown, the overlay goes, and
// a pack being mounted is unmounted once its mount completes.
TEST_F(PremiumRosterTest, AFailedSessionDuringTheDownloadStopsThePremiumStep) {
  BuildChecked();
  Connect();
  ASSERT_TRUE(UntilHandled(Kind::Roster));
  ASSERT_NE(Overlay(), nullptr);
  // Set while the step has just begun, before it asks for the pack, so that the session fails in
  // the middle of the download.
  Hold(PremiumPath());
  ASSERT_TRUE(UntilHolding(PremiumPath()));

  server_.HangUp(Login);
  ASSERT_TRUE(UntilHandled(Kind::Failed));
  EXPECT_EQ(Status(), ConnectionFailed);
  EXPECT_TRUE(BackAtLogin());
  EXPECT_TRUE(Overlays().empty());
  EXPECT_TRUE(PremiumEmpty());

  patch_.Server().Release(PremiumPath());
  patch_.Server().ClearKnob(PremiumPath());
  // Waits until no transfer is pending or running, so the released download is settled before the
  // test looks for a mount.
  ASSERT_TRUE(Drive([this] {
    for (const Platform::DownloadRow& row : Transfers().Jobs()) {
      if (row.status == Platform::DownloadStatus::kPending || row.status == Platform::DownloadStatus::kRunning) {
        return false;
      }
    }
    return true;
  }));
  // Polls of the download and the file check of a step still running would have mounted the pack by now.
  for (int poll = 0; poll < 40 && !RosterShown(); ++poll) {
    // The loop leaves early once a roster shows, because the test has then failed anyway. The
    // yield lets worker threads get on between the frames.
    Frames(1, 0.5);
    std::this_thread::yield();
  }
  EXPECT_FALSE(RosterShown()) << "the held roster was dropped";
  EXPECT_TRUE(PremiumEmpty());
  EXPECT_FALSE(MountsLoadable());
}

TEST_F(PremiumRosterTest, ADisconnectDuringTheMountUnmountsThePackWhenTheMountCompletes) {
  BuildChecked();
  Connect();
  ASSERT_TRUE(UntilHandled(Kind::Roster));
  ASSERT_TRUE(Drive([] { return PatchContent::PremiumLoad() != nullptr; }));
  // Kept in a local, since the disconnect empties PatchContent's premium state while the test
  // still has to follow this load to its end.
  const auto load = PatchContent::PremiumLoad();
  ASSERT_FALSE(load->IsDone());

  panel_->Disconnect("Sesiune închisă.");
  EXPECT_TRUE(PremiumEmpty());
  EXPECT_TRUE(Overlays().empty());
  Frames(3);
  ASSERT_TRUE(load->IsDone());
  // Proves that the pack is unmounted because the step was stopped, not because its mount failed.
  ASSERT_TRUE(load->Pack()) << "the mount itself succeeded";
  EXPECT_FALSE(load->Pack()->Mounted());
  EXPECT_TRUE(PremiumEmpty());
  EXPECT_FALSE(MountsLoadable());
  EXPECT_FALSE(RosterShown());
  EXPECT_EQ(Status(), "Sesiune închisă.");
}

// Whole words only: the world pack's map names hold the development login as a part of theirs.
bool HoldsWord(const std::string& text, std::string_view word) {
  // Underscore and hyphen count as parts of a word. The cast is needed because isalnum is
  // undefined for negative char values.
  const auto inWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
  // Goes on one character after a rejected hit, so a later whole word is still found. For "ana" in
  // "map_ana ana", the hit at 4 follows an underscore and is passed over, and the one at 8 is
  // accepted.
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at > 0 && inWord(text[at - 1]);
    const bool after = at + word.size() < text.size() && inWord(text[at + word.size()]);
    if (!before && !after) return true;
  }
  return false;
}

TEST_F(PremiumRosterTest, NeitherTheLogNorTheDataFolderHoldsTheLoginOrThePassword) {
  BuildChecked();
  Connect();
  ASSERT_TRUE(UntilHandled(Kind::Roster));
  ASSERT_TRUE(Drive([this] { return RosterShown(); }));
  panel_->Disconnect("Sesiune închisă.");
  // Writes the preferences to disk, so that the search below covers them.
  Get<Platform::Preferences>().Save();

  for (const auto& line : log_.Lines()) {
    // The password is searched as a bare substring, which is stricter than the whole-word search
    // for the login.
    EXPECT_EQ(line.text.find(Password), std::string::npos) << line.text;
    EXPECT_FALSE(HoldsWord(line.text, Login)) << line.text;
  }
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(DataFolder())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string text = ReadText(entry.path());
    EXPECT_EQ(text.find(Password), std::string::npos) << entry.path();
    // Packs are searched for the password alone.
    if (entry.path().extension() != PatchContent::PackExtension) {
      EXPECT_FALSE(HoldsWord(text, Login)) << entry.path();
    }
  }
  // Without a lower bound, an empty folder would pass the search with nothing read.
  EXPECT_GT(files, 3u) << "the preferences, the packs and the download table were looked at";
}

}  // namespace
}  // namespace Kelvox::Network::Testing
