/*
 * Drives PatchContent::LoadPremium against the fixture's patch server, from authorization through
 * download, decryption and mounting to the end of the session. StartWith has to come first in a
 * test, because it publishes the pack, registers the account and gives the client a manifest
 * naming the pack. Load then starts the routine with callbacks that write into screen_, and the
 * test steps the runtime until done is reported or until the point where it restarts the client or
 * stops the routine. Results are read from screen_, the log, the requests the server recorded and
 * the static premium state of PatchContent.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "content/ActorCatalog.h"
#include "content/EncryptedBundleStream.h"
#include "content/ManifestFixture.h"
#include "content/PatchContent.h"
#include "platform/android/AndroidBridge.h"
#include "platform/android/DownloadManager.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Error.h"
#include "platform/core/SecretBytes.h"
#include "platform/text/Base64.h"

namespace Kelvox::Network {
namespace {

namespace fs = std::filesystem;
using Platform::SecretBytes;
using Platform::TextAsset;
using PatchServer::PathKnob;

// The login has no colon, so the first colon in the account line StartWith builds is the
// separator, although the password holds another.
constexpr std::string_view kLogin = "premium-player";
// Quotes and a backslash must reach the server escaped; the colon is the account file's separator.
constexpr std::string_view kPassword = "p\"w\\d:7Zq";
constexpr std::string_view kAuthorize = "authorize";
constexpr std::string_view kIcons = "KelvoxPremium/icons";

// Texts compared byte for byte, so a new wording, diacritic or ellipsis in the client has to be
// repeated here. kAuthorizing and kLoading arrive through the status callback, the others through
// done.
constexpr std::string_view kNotChecked = "Resursele jocului trebuie verificate înainte de conectare.";
constexpr std::string_view kInvalidAddress = "Adresa serverului pentru actualizări este invalidă.";
constexpr std::string_view kAuthorizing = "Se autorizează descărcarea resurselor…";
constexpr std::string_view kNoAccess = "Accesul la resursele premium nu a putut fi verificat.";
constexpr std::string_view kIncompletePermit = "Serverul a trimis o autorizare incompletă.";
constexpr std::string_view kNotVerified = "Pachetul premium nu a trecut verificarea.";
constexpr std::string_view kLoading = "Se încarcă modelele și iconițele…";
constexpr std::string_view kUndecryptable = "Pachetul premium nu poate fi decriptat.";
constexpr std::string_view kIncompatible = "Pachetul premium nu este compatibil cu acest client.";

using Fill = std::function<void(Platform::PackWriter&)>;
using Dones = std::vector<std::optional<std::string>>;

// Binary mode keeps the bytes as they are on disk, which the searches for a raw key rely on. A
// file that cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Icons long enough to span three chunks of the stream, in a pattern that shows any misplaced byte.
std::string Icons() {
  std::string icons(300000, ' ');
  // The i / 251 term shifts the alphabet by one letter every 251 bytes: index 251 gives (1757 + 1)
  // % 26 = 16, a 'q', where i * 7 alone would give 'p'. The text therefore repeats only after 13 *
  // 251 = 3263 bytes, so a block displaced by a power of two cannot match.
  for (size_t i = 0; i < icons.size(); ++i) icons[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return icons;
}

// The first test expects assets=3 in the log, so an entry added here changes that line too.
void StandardPremium(Platform::PackWriter& writer) {
  writer.AddText(std::string(ActorCatalog::PremiumMounts), "mounts");
  writer.AddText("KelvoxPremium/models", "models");
  writer.AddText(std::string(kIcons), Icons());
}

// The members are public because the arrange lambdas in kFailures get the fixture by reference and
// call its helpers from outside the class.
class PremiumLoadTest : public Testing::ManifestFixture {
 public:
  // For the rows of the failure table.
  using ManifestFixture::Server;
  using ManifestFixture::server_;

  // A client in the Android profile whose mounted manifest, checked from the fixture's server, names a premium
  // pack published there with `fill`; the server knows the player's account.
  void StartWith(const Fill& fill = StandardPremium) {
    // Published before the manifest is built, since the manifest needs the hash and both sizes of
    // the finished pack.
    premium_ = PublishPremium(fill);
    server_->SetAccounts(std::string(kLogin) + ":" + std::string(kPassword));
    StartClient();
    const PatchContent::Pack unused{std::string(PatchContent::HashLength, '1'), 100, 100};
    PatchServer::PatchManifest manifest = ManifestOf(unused, unused);
    manifest.premium = {premium_.sha256, premium_.bytes, premium_.plainBytes};
    // Kept for Restart, which adopts the same manifest again without publishing another pack.
    manifest_ = manifest;
    AdoptAs(manifest);
  }
  // The app started again, back at the point where the content is checked.
  void Restart() {
    // Needs an earlier StartWith, which fills manifest_. The server and its recorded requests
    // carry on, so counts taken after a restart include those from before it.
    RestartClient();
    AdoptAs(manifest_);
  }
  Platform::RoutineId Load(const std::string& host) {
    // The returned id lets a test stop the routine midway; tests that run it to its end ignore it.
    return Run(PatchContent::LoadPremium(host, SecretBytes::FromText(kLogin), SecretBytes::FromText(kPassword),
                                         screen_.Report(), screen_.Done(), screen_.Background(), screen_.Progress()));
  }

  std::string PremiumPath() const { return "premium/" + FileOf(premium_); }
  // Read straight from the server's disk, so a test knows the raw key without asking for
  // authorization.
  std::string KeyBytes() const { return ReadText(server_->Root() / "private" / (premium_.sha256 + ".key")); }
  // The Base64 form in which a permit carries the key. The leak check looks for this and for
  // KeyBytes, because a search for one does not find the other.
  std::string KeyText() const {
    const std::string key = KeyBytes();
    return Platform::Text::Base64Encode({reinterpret_cast<const uint8_t*>(key.data()), key.size()});
  }
  // The server answers "authorize" with this body, whoever asks.
  void Permit(std::string_view token, std::string_view key) {
    // Replaces the real permit, so a row can pair the right key with a bad token or the reverse.
    Server().SetKnob(std::string(kAuthorize), PathKnob{.body = nlohmann::json{{"token", token}, {"key", key}}.dump()});
  }
  // Takes the body as it is, which allows broken JSON or a member of the wrong type.
  void PermitText(std::string body) { Server().SetKnob(std::string(kAuthorize), PathKnob{.body = std::move(body)}); }
  // The encrypted file already verified in the cache, as a login before this one would have left it.
  void CacheEncryptedFile() {
    // copy_file does not create missing folders, and it throws if the target already exists, so
    // call this before a load has cached the pack.
    fs::create_directories(Cache());
    fs::copy_file(server_->Root() / PremiumPath(), CachePath(premium_));
  }

  // All three are checked because a mount in flight already shows in PremiumLoad and
  // PremiumStream.
  static bool PremiumStateEmpty() {
    return !PatchContent::Premium() && !PatchContent::PremiumLoad() && !PatchContent::PremiumStream();
  }

  PatchContent::Pack premium_;
  PatchServer::PatchManifest manifest_;
  // A test that loads twice assigns a fresh record in between; otherwise the done of the first
  // load would still be in it.
  Testing::ScreenRecord screen_;
};

TEST_F(PremiumLoadTest, AuthorizesDownloadsWithTheBearerTokenAndServesThePackUntilTheSessionEnds) {
  StartWith();
  Load(Host());
  ASSERT_TRUE(DriveUntilDone(screen_));
  // An empty optional means success; a failure would put its text here.
  ASSERT_EQ(screen_.dones, (Dones{std::nullopt}));

  const auto posts = Server().RequestsFor(kAuthorize);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_EQ(posts[0].Header("Content-Type"), "application/json");
  // ordered_json keeps the members as they were sent. The default json sorts them, which would put
  // "pack" before "password" and hide the real order.
  const auto body = nlohmann::ordered_json::parse(posts[0].body);
  std::vector<std::string> members;
  for (const auto& [name, value] : body.items()) members.push_back(name);
  EXPECT_EQ(members, (std::vector<std::string>{"login", "password", "pack"}));
  EXPECT_EQ(body["login"], kLogin);
  EXPECT_EQ(body["password"], kPassword);
  EXPECT_EQ(body["pack"], premium_.sha256);

  const auto downloads = Server().RequestsFor(PremiumPath());
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0].status, 200);
  const std::string bearer = downloads[0].Header("Authorization").value_or("");
  ASSERT_TRUE(bearer.starts_with("Bearer ")) << bearer;
  const std::string token = bearer.substr(7);

  EXPECT_EQ(screen_.statuses.front(), kAuthorizing);
  EXPECT_EQ(screen_.statuses.back(), kLoading);
  EXPECT_EQ(screen_.progress.back(), 1.0f);
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH premium mounted assets=3"));
  const auto mounts = PatchContent::Load<TextAsset>(ActorCatalog::PremiumMounts);
  ASSERT_TRUE(mounts);
  EXPECT_EQ(mounts->Text(), "mounts");
  const auto icons = PatchContent::Load<TextAsset>(kIcons);
  ASSERT_TRUE(icons);
  EXPECT_EQ(icons->Text(), Icons());

  // Written out now so that the search below also covers what the preferences hold in memory.
  Prefs().Save();
  for (const std::string& secret : {std::string(kLogin), std::string(kPassword), KeyBytes(), KeyText(), token}) {
    // An empty string is found at position 0 of every text, so an empty secret would fail the
    // checks below for the wrong reason.
    ASSERT_EQ(secret.empty(), false);
    for (const auto& line : log_.Lines()) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    for (const auto& entry : fs::recursive_directory_iterator(DataFolder())) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(ReadText(entry.path()).find(secret), std::string::npos) << entry.path();
    }
  }

  // Taken before EndSession clears PremiumStream; the shared pointer keeps the object alive so
  // that it can be asked about its secrets afterwards.
  const auto stream = std::dynamic_pointer_cast<EncryptedBundleStream>(PatchContent::PremiumStream());
  ASSERT_TRUE(stream);
  PatchContent::EndSession();
  EXPECT_FALSE(mounts.Loaded());
  EXPECT_FALSE(PatchContent::Load<TextAsset>(ActorCatalog::PremiumMounts));
  EXPECT_TRUE(stream->SecretsWiped());

  // The next login is authorised anew and finds the encrypted file in the cache.
  screen_ = Testing::ScreenRecord{};
  Load(Host());
  ASSERT_TRUE(DriveUntilDone(screen_));
  EXPECT_EQ(screen_.dones, (Dones{std::nullopt}));
  EXPECT_EQ(Server().RequestsFor(kAuthorize).size(), 2u);
  // Still one download over both logins, although there were two authorizations.
  EXPECT_EQ(Server().RequestsFor(PremiumPath()).size(), 1u);
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH cache hit " + FileOf(premium_)));
  EXPECT_TRUE(PatchContent::Load<TextAsset>(ActorCatalog::PremiumMounts));
}

// The bearer token lives only in memory: a restart cuts the download for good, and the next load is authorised
// anew and downloads the pack afresh.
TEST_F(PremiumLoadTest, ADownloadCutByARestartIsNeverResumedWithoutItsTokenAndTheNextLoadAuthorisesAgain) {
  StartWith();
  // The server stops after 4096 bytes and holds the connection, which leaves an unfinished
  // download for the restart to cut.
  Server().SetKnob(PremiumPath(), PathKnob{.holdAfterBytes = 4096});
  Load(Host());
  // The server is asked from inside RunUntil because the runtime has to keep stepping for the
  // request to be made at all.
  ASSERT_TRUE(runtime_->RunUntil([&] { return Server().WaitUntilHolding(PremiumPath(), {}); }, kWallLimit));
  // That the server has sent 4096 bytes does not mean the download row has counted them, so the
  // row is awaited separately.
  ASSERT_TRUE(Downloads()->WaitUntil(
      1, [](const auto& row) { return row && row->bytesSoFar == 4096; }, kWallLimit));
  const std::string bearer = Server().RequestsFor(PremiumPath()).front().Header("Authorization").value_or("");
  ASSERT_TRUE(bearer.starts_with("Bearer ")) << bearer;
  const fs::path table =
      DataFolder() / Platform::AndroidBridge::kSystemFolder / Platform::AndroidBridge::kDownloadTable;
  // This table is what outlives the process, so the token must not be in it; substr(7) drops the
  // "Bearer " prefix.
  EXPECT_EQ(ReadText(table).find(bearer.substr(7)), std::string::npos);

  Restart();
  Server().Release(PremiumPath());
  // Cleared so that the second download is not held at 4096 bytes as well.
  Server().ClearKnob(PremiumPath());
  ASSERT_TRUE(Downloads()->WaitUntil(
      1, [](const auto& row) { return row && row->status == Platform::DownloadStatus::kFailed; }, kWallLimit));
  EXPECT_EQ(Downloads()->Query(1)->reason, Platform::DownloadReason::kCredentialsGone);
  // No partial file is left to continue from, which is why the next request carries no Range
  // header.
  EXPECT_FALSE(fs::exists(CachePath(premium_).string() + ".part"));

  screen_ = Testing::ScreenRecord{};
  Load(Host());
  ASSERT_TRUE(DriveUntilDone(screen_));
  EXPECT_EQ(screen_.dones, (Dones{std::nullopt}));
  EXPECT_EQ(Server().RequestsFor(kAuthorize).size(), 2u);
  const auto downloads = Server().RequestsFor(PremiumPath());
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_FALSE(downloads[1].Header("Range")) << "downloaded afresh";
  EXPECT_TRUE(downloads[1].Header("Authorization").value_or("").starts_with("Bearer "));
  EXPECT_TRUE(PatchContent::Load<TextAsset>(ActorCatalog::PremiumMounts));
}

TEST_F(PremiumLoadTest, AnAuthorizationThatHangsFailsAfterFifteenSecondsOfTheRuntimeClock) {
  StartWith();
  // Zero bytes means the request arrives but not even the start of an answer comes back.
  Server().SetKnob(std::string(kAuthorize), PathKnob{.holdAfterBytes = 0});
  Load(Host());
  ASSERT_TRUE(Drive([&] { return Server().WaitUntilHolding(kAuthorize, {}); }));
  // 14.9 stays just under the limit and 14.9 + 0.2 = 15.1 passes it, so the limit is pinned down
  // without waiting in real time.
  runtime_->Step(14.9);
  Frames(2, 0);
  EXPECT_TRUE(screen_.dones.empty());
  runtime_->Step(0.2);
  ASSERT_TRUE(DriveUntilDone(screen_));
  // Extra frames give a wrong second call of done the chance to show up.
  Frames(2);
  EXPECT_EQ(screen_.dones, (Dones{std::string(kNoAccess)}));
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH premium authorization failed: Timeout"));
}

// The online panel stops the premium routine and then ends the session; a routine stopped alone (its owner
// gone) leaves the mount to the same clean-up.
class PremiumStopTest : public PremiumLoadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PremiumStopTest, AMountInFlightWhenTheRoutineStopsIsUnmountedAndItsStreamDisposedWhenItCompletes) {
  const bool endSession = GetParam();
  StartWith();
  const auto id = Load(Host());
  ASSERT_TRUE(Drive([] { return PatchContent::PremiumLoad() != nullptr; }));
  // The test holds its own references because the static accessors are empty as soon as the
  // routine is stopped.
  const auto load = PatchContent::PremiumLoad();
  const auto stream = std::dynamic_pointer_cast<EncryptedBundleStream>(PatchContent::PremiumStream());
  ASSERT_TRUE(stream);
  // A mount that had already finished would turn the rest into a test of ordinary clean-up, so the
  // test gives up here.
  ASSERT_FALSE(load->IsDone());

  owner_->StopRoutine(id);
  if (endSession) PatchContent::EndSession();
  EXPECT_TRUE(PremiumStateEmpty());
  EXPECT_FALSE(stream->SecretsWiped()) << "the loader may still read the stream";

  Frames(2);
  ASSERT_TRUE(load->IsDone());
  ASSERT_TRUE(load->Pack()) << "the mount itself succeeded";
  // The pack exists and yet is not mounted: the late completion undid the mount instead of
  // publishing it.
  EXPECT_FALSE(load->Pack()->Mounted());
  EXPECT_TRUE(stream->SecretsWiped());
  EXPECT_TRUE(PremiumStateEmpty());
  EXPECT_FALSE(PatchContent::Load<TextAsset>(ActorCatalog::PremiumMounts));
  EXPECT_TRUE(screen_.dones.empty()) << "a stopped routine calls nothing";
}

// Bool runs the test twice, with false as Alone and true as ThenTheSessionEnds.
INSTANTIATE_TEST_SUITE_P(Stops, PremiumStopTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "ThenTheSessionEnds" : "Alone");
});

TEST_F(PremiumLoadTest, AFileCutShortAfterTheMountLoadsAsNullWithAWarning) {
  StartWith();
  Load(Host());
  ASSERT_TRUE(DriveUntilDone(screen_));
  ASSERT_EQ(screen_.dones, (Dones{std::nullopt}));
  // The mount is complete by now, so the damage shows only when an asset is read. The 300000
  // characters of icons cannot be read whole from the 4096 bytes left.
  fs::resize_file(CachePath(premium_), 4096);

  EXPECT_FALSE(PatchContent::Load<TextAsset>(kIcons));
  EXPECT_TRUE(log_.Contains("Asset KelvoxPremium/icons of stream could not be read"));
}

TEST_F(PremiumLoadTest, AnUnexpectedErrorEndsTheSessionWithTheTextOfTheStepItCameFrom) {
  StartWith();
  // Set by the status callback and read by the progress callback, so the throw falls in the
  // mounting step whatever progress was reported before it.
  bool loading = false;
  Run(PatchContent::LoadPremium(
      Host(), SecretBytes::FromText(kLogin), SecretBytes::FromText(kPassword),
      [&](std::string status) { loading = status == kLoading; }, screen_.Done(), nullptr,
      [&](float) {
        if (loading) throw Platform::Error(Platform::ErrorKind::Overflow, "a screen that fails while mounting");
      }));
  ASSERT_TRUE(DriveUntilDone(screen_));
  Frames(3);

  // kIncompatible is the text of the mounting step, so it shows that the error was assigned to the
  // step that was running.
  EXPECT_EQ(screen_.dones, (Dones{std::string(kIncompatible)}));
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH premium load failed: Overflow"));
  EXPECT_TRUE(PremiumStateEmpty());
  EXPECT_FALSE(PatchContent::Load<TextAsset>(ActorCatalog::PremiumMounts));
}

// One row of the failure table: what goes wrong, and what done and the log then say.
struct Failure {
  // Rows fill these members by position, so a row that sets host, premium or asksServer also
  // spells out the ones before it.
  const char* name = "";
  // Runs after StartWith, when the pack is published and the client is ready; null where nothing
  // needs changing.
  std::function<void(PremiumLoadTest&)> arrange{};
  std::string_view done{};
  // Left empty, the log is not checked for a warning.
  const char* warning = "";
  // The host LoadPremium is given; empty: the fixture's server.
  const char* host = "";
  // Handed to StartWith, so unlike arrange it takes effect before the pack is published.
  Fill premium = StandardPremium;
  // Whether the credentials may reach the server at all.
  bool asksServer = true;
};

// Found by GoogleTest through the namespace of Failure; without it a failing row would be printed
// as raw bytes.
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

// Rows follow the path of a load: host, authorization, permit, download, key, pack. asksServer is
// false where the host is refused beforehand and where the server is stopped. In OversizedPermit
// the token alone has MaxPermitBytes characters, so the JSON around it takes the body over that
// size.
const Failure kFailures[] = {
    {"HostNotChecked", [](PremiumLoadTest&) { PatchContent::Reset(); }, kNotChecked, "", "", StandardPremium, false},
    {"InvalidHost", nullptr, kInvalidAddress, "", "player@127.0.0.1", StandardPremium, false},
    {"WrongPassword",
     [](PremiumLoadTest& t) { t.server_->SetAccounts(std::string(kLogin) + ":another"); },
     kNoAccess, "TAMSK_PATCH premium authorization failed: InvalidData"},
    {"ServerError", [](PremiumLoadTest& t) { t.Server().SetKnob(std::string(kAuthorize), PathKnob{.status = 500}); },
     kNoAccess, "TAMSK_PATCH premium authorization failed: InvalidData"},
    {"ConnectionRefused", [](PremiumLoadTest& t) { t.Server().Stop(); }, kNoAccess,
     "TAMSK_PATCH premium authorization failed: Connection", "", StandardPremium, false},
    {"EmptyToken", [](PremiumLoadTest& t) { t.Permit("", t.KeyText()); }, kIncompletePermit},
    {"EmptyKey", [](PremiumLoadTest& t) { t.Permit("token", ""); }, kIncompletePermit},
    {"MalformedPermit", [](PremiumLoadTest& t) { t.PermitText(R"({"token":"t","key":)"); }, kIncompletePermit},
    {"TokenOfAnotherKind", [](PremiumLoadTest& t) { t.PermitText(R"({"token":7,"key":"k"})"); }, kIncompletePermit},
    {"OversizedPermit", [](PremiumLoadTest& t) { t.Permit(std::string(PatchContent::MaxPermitBytes, 't'), "k"); },
     kIncompletePermit},
    {"TokenNeverIssued", [](PremiumLoadTest& t) { t.Permit("forged", t.KeyText()); }, kNotVerified},
    {"WrongFileHash",
     [](PremiumLoadTest& t) { t.Server().SetKnob(t.PremiumPath(), PathKnob{.wrongContent = true}); }, kNotVerified},
    {"KeyNotBase64",
     [](PremiumLoadTest& t) {
       // Without the cached file the invented token would end the row at the download with
       // kNotVerified, as in TokenNeverIssued, and the key would not be reached.
       t.CacheEncryptedFile();
       t.Permit("token", "not*base64");
     },
     kUndecryptable, "TAMSK_PATCH invalid premium stream: InvalidData"},
    {"KeyOf31Bytes",
     [](PremiumLoadTest& t) {
       t.CacheEncryptedFile();
       // Valid Base64, so decoding succeeds and the length is what is refused: the log says
       // Argument, not InvalidData as in the row above.
       t.Permit("token", Platform::Text::Base64Encode(std::vector<uint8_t>(31, 9)));
     },
     kUndecryptable, "TAMSK_PATCH invalid premium stream: Argument"},
    {"WrongKeyGivesNoPack",
     [](PremiumLoadTest& t) {
       t.CacheEncryptedFile();
       // 32 bytes are accepted as a key, so the failure moves on to the mount, where the wrongly
       // decrypted data gives no pack, and the text changes to kIncompatible.
       t.Permit("token", Platform::Text::Base64Encode(std::vector<uint8_t>(32, 9)));
     },
     kIncompatible},
    {"NoMountsCatalog", nullptr, kIncompatible, "", "",
     [](Platform::PackWriter& w) { w.AddText("KelvoxPremium/models", "models"); }},
};

class PremiumFailureTest : public PremiumLoadTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(PremiumFailureTest, EndsOnceWithItsTextAndNoPremiumState) {
  const Failure& failure = GetParam();
  StartWith(failure.premium);
  // Comes after StartWith because the helpers need premium_ and the running server, and before
  // Load so that the routine meets the changed conditions.
  if (failure.arrange) failure.arrange(*this);
  Load(*failure.host != '\0' ? std::string(failure.host) : Host());
  ASSERT_TRUE(DriveUntilDone(screen_));
  // dones is compared as a whole list, so a second call during these frames would fail the row.
  Frames(3);

  EXPECT_EQ(screen_.dones, (Dones{std::string(failure.done)}));
  EXPECT_TRUE(PremiumStateEmpty());
  if (*failure.warning != '\0') {
    EXPECT_TRUE(log_.Contains(failure.warning)) << failure.warning;
  }
  if (!failure.asksServer) {
    EXPECT_TRUE(Server().RequestsFor(kAuthorize).empty()) << "no credentials sent";
  }
  for (const auto& line : log_.Lines()) EXPECT_EQ(line.text.find(kPassword), std::string::npos) << line.text;
}

// GoogleTest needs unique test names without spaces or punctuation, so a new row's name has to
// keep to that.
INSTANTIATE_TEST_SUITE_P(Rows, PremiumFailureTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kelvox::Network
