/*
 * Runs PatchContent::Check against a loopback patch server and follows it from the manifest
 * request through package check, download, cache and mount to the stored revision. A test
 * publishes packs and a manifest, starts the client, runs the check as a routine and reads what
 * the screen callbacks recorded. Mounted packs, the checked host and the preferences outlive a
 * single check, so several tests run checks in a row and compare what changed. Failures are mostly
 * rows of one table that share a single test body; hangs, stopped checks and certificate
 * mismatches have tests of their own.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "content/ManifestFixture.h"
#include "content/PatchContent.h"
#include "platform/assets/AssetPack.h"
#include "platform/assets/AssetPacks.h"
#include "platform/net/ByteStream.h"
#include "platform/net/TcpListener.h"
#include "platform/text/Base64.h"

namespace Kelvox::Network {
namespace {

namespace fs = std::filesystem;
using PatchServer::PathKnob;
using Testing::ScreenRecord;

// Compared as whole strings with what the check passes to done, so a change of wording there has
// to be made here too.
constexpr std::string_view kInvalidAddress = "Adresa serverului pentru actualizări este invalidă.";
constexpr std::string_view kNotResponding = "Serverul de actualizări nu răspunde. Încearcă din nou.";
constexpr std::string_view kRejected = "Semnătura sau versiunea actualizării este invalidă.";
constexpr std::string_view kNeedsNewerClient = "Actualizarea necesită o versiune mai nouă a aplicației Tamsko.";
constexpr std::string_view kNotVerified = "Actualizarea nu a putut fi verificată. Încearcă din nou.";
constexpr std::string_view kIncompatibleFiles = "Fișierele actualizării nu sunt compatibile cu acest client.";
constexpr std::string_view kIncompatibleMaps = "Hărțile sunt incompatibile cu acest client.";
constexpr std::string_view kOtherHost = "other.kelvox.test";

class ManifestCheckTest : public Testing::ManifestFixture {
 public:
  // The failure table arranges its rows through these.
  using ContentFixture::WriteFile;
  using ManifestFixture::FileOf;
  using ManifestFixture::Host;
  using ManifestFixture::PublishManifest;
  using ManifestFixture::PublishPack;
  using ManifestFixture::Server;
  using ManifestFixture::server_;
  using RuntimeFixture::Get;

  explicit ManifestCheckTest(PatchServer::LoopbackPatchServerOptions options = {})
      : ManifestFixture(std::move(options)) {}

  // Keeps both packs in core_ and world_, which PackRequests and the cache paths rely on. The
  // manifest is returned so that a test can edit it and publish it again.
  PatchServer::PatchManifest PublishContent(int64_t revision = 1) {
    core_ = PublishCore();
    world_ = PublishWorld();
    PatchServer::PatchManifest manifest = ManifestOf(core_, world_, revision);
    PublishManifest(manifest);
    return manifest;
  }

  // Starts a check and returns without waiting for its end. An empty host means the fixture's own
  // server. With no clientUpdate the check has nobody to hand a required package to, which is a
  // failure row of its own.
  ScreenRecord& Check(std::string host = {}, PatchContent::ClientUpdate clientUpdate = nullptr) {
    ScreenRecord& screen = screens_.emplace_back();
    Run(PatchContent::Check(host.empty() ? Host() : host, screen.Report(), screen.Done(), screen.Background(),
                            std::move(clientUpdate), screen.Progress()));
    return screen;
  }
  // A check run to its end; the frames after it show that done came once.
  ScreenRecord& CheckToEnd(std::string host = {}) {
    ScreenRecord& screen = Check(std::move(host));
    EXPECT_TRUE(DriveUntilDone(screen));
    Frames(3);
    EXPECT_EQ(screen.dones.size(), 1u);
    return screen;
  }
  size_t ManifestRequests(PatchServer::PatchServer& server) {
    return server.RequestsFor(PatchServer::PatchServer::kManifest).size();
  }
  // Counts requests at the fixture's own server for the packs last published through
  // PublishContent; a total of 2 after a first check means one fetch for each pack.
  size_t PackRequests() {
    return Server().RequestsFor("public/" + FileOf(core_)).size() +
           Server().RequestsFor("public/" + FileOf(world_)).size();
  }

  PatchContent::Pack core_;
  PatchContent::Pack world_;
  // A deque, because Check hands out references and callbacks tied to its records; emplace_back on
  // a vector could move the earlier ones.
  std::deque<ScreenRecord> screens_;
};

TEST_F(ManifestCheckTest, FetchesVerifiesMountsRaisesStoresTrimsAndLogsReady) {
  PublishContent(3);
  StartClient();
  // Named like a pack but listed by no manifest, so trimming has to remove it while the two listed
  // packs stay.
  const std::string stale = std::string(64, 'd') + ".pack";
  WriteFile(Cache() / stale, "old");
  int changes = 0;
  // Registered before the check starts; the expected count of 1 shows that mounting two packs is
  // announced as one change.
  const auto changed = PatchContent::ContentChanged([&] { ++changes; });

  const ScreenRecord& screen = CheckToEnd();

  EXPECT_EQ(screen.dones.front(), std::nullopt);
  ASSERT_FALSE(screen.statuses.empty());
  EXPECT_EQ(screen.statuses.front(), "Se verifică actualizările…");
  EXPECT_NE(std::ranges::find(screen.statuses, "Se verifică fișierele descărcate…"), screen.statuses.end());
  EXPECT_EQ(screen.backgrounds, (std::vector<bool>{true, false}));
  ASSERT_FALSE(screen.progress.empty());
  EXPECT_EQ(screen.progress.back(), 1.0f);
  EXPECT_EQ(changes, 1);

  EXPECT_TRUE(PatchContent::Checked(Host()));
  EXPECT_EQ(PatchContent::Origin(), Address());
  ASSERT_TRUE(PatchContent::MountedManifest());
  EXPECT_EQ(PatchContent::MountedManifest()->revision, 3);
  EXPECT_EQ(PatchContent::MountedManifest()->core.sha256, core_.sha256);
  ASSERT_TRUE(PatchContent::Core());
  EXPECT_TRUE(PatchContent::Core()->Contains("Core/marker"));
  EXPECT_TRUE(PatchContent::IsWorldScene("KELVOX_MAP_A1"));
  EXPECT_EQ(Prefs().GetString(PatchContent::RevisionKey(Host())), "3");

  EXPECT_TRUE(fs::exists(CachePath(core_)));
  EXPECT_TRUE(fs::exists(CachePath(world_)));
  EXPECT_FALSE(fs::exists(Cache() / stale)) << "trimmed";
  EXPECT_TRUE(DownloadKeys().empty());
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH installed " + FileOf(core_)));
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH installed " + FileOf(world_)));
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH ready revision=3"));
  EXPECT_EQ(ManifestRequests(Server()), 1u);
  EXPECT_EQ(PackRequests(), 2u);
}

TEST_F(ManifestCheckTest, TheSamePacksFromAnotherHostStayMountedYetTheCheckRaisesStoresAndTrims) {
  PublishContent(4);
  Testing::SecondPatchHost other(*server_);
  // The second host lists the same two packs under revision 9, so the switch changes the origin
  // and the stored revision but not the content.
  PublishManifest(ManifestOf(core_, world_, 9), &other.Server());
  StartClient();
  CheckToEnd();
  // Taken between the two checks: equality afterwards, together with core->Mounted(), shows that
  // the change of host did not unmount and replace them.
  const auto core = PatchContent::Core();
  const auto world = PatchContent::World();
  const std::string stale = std::string(64, '9') + ".pack";
  WriteFile(Cache() / stale, "old");
  int changes = 0;
  const auto changed = PatchContent::ContentChanged([&] { ++changes; });

  const ScreenRecord& screen = CheckToEnd(other.Ip());

  EXPECT_EQ(screen.dones.front(), std::nullopt);
  EXPECT_EQ(PatchContent::Core(), core);
  EXPECT_EQ(PatchContent::World(), world);
  EXPECT_TRUE(core->Mounted());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(PatchContent::Checked(other.Ip()));
  EXPECT_EQ(Prefs().GetString(PatchContent::RevisionKey(other.Ip())), "9");
  EXPECT_FALSE(fs::exists(Cache() / stale));
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH cache hit " + FileOf(core_)));
  EXPECT_EQ(PackRequests(), 2u) << "nothing fetched twice";
}

TEST_F(ManifestCheckTest, CheckingAAfterBFetchesAgainAndAThenAgainFetchesNothing) {
  PublishContent();
  Testing::SecondPatchHost other(*server_);
  PublishManifest(ManifestOf(PublishCore("b", 0, &other.Server()), PublishWorld("b", 0, &other.Server()), 1),
                  &other.Server());
  StartClient();
  CheckToEnd();
  CheckToEnd(other.Ip());
  EXPECT_TRUE(PatchContent::Checked(other.Ip()));
  EXPECT_TRUE(PatchContent::Core()->Contains("Core/marker"));

  EXPECT_EQ(CheckToEnd().dones.front(), std::nullopt);
  EXPECT_TRUE(PatchContent::Checked(Host()));
  // The first check and the return from the other host each read the manifest, because checking
  // the other host ended this one's checked state.
  EXPECT_EQ(ManifestRequests(Server()), 2u);
  const size_t packRequests = PackRequests();

  // Check is used in place of CheckToEnd so that done can be seen before further frames run. A
  // host that is still checked finishes at once, without a status text or a request.
  ScreenRecord& again = Check();
  EXPECT_EQ(again.dones, (std::vector<std::optional<std::string>>{std::nullopt})) << "done within the first step";
  EXPECT_TRUE(again.statuses.empty());
  Frames(3);
  EXPECT_EQ(ManifestRequests(Server()), 2u);
  EXPECT_EQ(PackRequests(), packRequests);
}

TEST_F(ManifestCheckTest, TheStoredRevisionRefusesOnlyALowerOne) {
  struct Case {
    const char* stored = "";
    int64_t revision = 0;
    bool accepted = false;
  };
  // Against a stored 7, revision 6 is refused while 7 and 8 pass. A stored text that is not wholly
  // a number, or has 20 digits and so exceeds int64_t, blocks nothing: 6 is accepted and replaces
  // it.
  const Case cases[] = {{"7", 6, false}, {"7", 7, true},  {"7", 8, true},
                        {"7x", 6, true}, {" 7", 6, true}, {"99999999999999999999", 6, true}};
  PublishContent();
  StartClient();
  const std::string key = PatchContent::RevisionKey(Host());
  for (const Case& rollback : cases) {
    // Without this, a host accepted in an earlier row would still count as checked, and the next
    // row's manifest would not be read.
    PatchContent::Reset();
    Prefs().SetString(key, rollback.stored);
    PublishManifest(ManifestOf(core_, world_, rollback.revision));
    const ScreenRecord& screen = CheckToEnd();
    const auto expected = rollback.accepted ? std::nullopt : std::optional<std::string>(kRejected);
    EXPECT_EQ(screen.dones.front(), expected) << rollback.stored << " against " << rollback.revision;
    EXPECT_EQ(Prefs().GetString(key), rollback.accepted ? std::to_string(rollback.revision) : rollback.stored);
    EXPECT_EQ(PatchContent::Checked(Host()), rollback.accepted);
  }
  EXPECT_FALSE(log_.Contains("manifest rejected")) << "a refused revision is not a rejected manifest";
}

TEST_F(ManifestCheckTest, ARequiredClientPackageGoesToTheCallbackAndDoneIsNeverCalled) {
  auto manifest = PublishContent();
  manifest.apk = PatchServer::ApkRecord{42, std::string(64, 'c'), 1000};
  PublishManifest(manifest);
  // Installed version 41 is below the package's 42, so the update is required and the check stops
  // before fetching a pack.
  StartClient(Profile(41));
  std::vector<std::pair<std::string, AndroidClientUpdate::Release>> handed;
  ScreenRecord& screen = Check({}, [&](std::string address, AndroidClientUpdate::Release release) {
    handed.emplace_back(std::move(address), std::move(release));
  });
  // Waits for the callback, since done does not come on this path; the extra frames then give a
  // wrong call time to show.
  ASSERT_TRUE(Drive([&] { return !handed.empty(); }));
  Frames(3);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed.front().first, Address());
  EXPECT_EQ(handed.front().second, (AndroidClientUpdate::Release{42, std::string(64, 'c'), 1000}));
  EXPECT_TRUE(screen.dones.empty());
  EXPECT_EQ(PackRequests(), 0u);
  EXPECT_FALSE(PatchContent::MountedManifest());
}

TEST_F(ManifestCheckTest, APackageThatIsNotNewerLetsTheCheckGoOn) {
  auto manifest = PublishContent();
  manifest.apk = PatchServer::ApkRecord{42, std::string(64, 'c'), 1000};
  PublishManifest(manifest);
  // Version 42 against package 42: equal is not newer, so the check continues and the package
  // record stays in the mounted manifest.
  StartClient(Profile(42));
  bool handed = false;
  ScreenRecord& screen = Check({}, [&](std::string, AndroidClientUpdate::Release) { handed = true; });
  ASSERT_TRUE(DriveUntilDone(screen));
  EXPECT_EQ(screen.dones.front(), std::nullopt);
  EXPECT_FALSE(handed);
  ASSERT_TRUE(PatchContent::MountedManifest()->apk);
}

// Each failure row of the check: its text once, the stored revision untouched, and the mounted state kept unless
// the failure came while mounting the new packs.
struct FailureCase {
  const char* name = "";
  // Runs after the client has started and after PublishContent has already published the manifest,
  // so a row that edits the manifest must publish it again for the change to reach the server.
  std::function<void(ManifestCheckTest&, PatchServer::PatchManifest&)> arrange{};
  std::string_view text{};
  // True for the rows that fail after mounting has begun: the earlier state is then gone too, not
  // just the new packs.
  bool emptiesState = false;
  // Empty selects the fixture's own server, as in Check.
  const char* host = "";
  Platform::AndroidProfile profile = Testing::ManifestFixture::Profile();
  // A warning the row leaves, when it says more than the text.
  const char* warning = "";
};
// Found by GoogleTest through argument-dependent lookup; without it a failing row would be printed
// as raw bytes.
void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class ManifestCheckFailureTest : public ManifestCheckTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ManifestCheckFailureTest, EndsOnceWithTheRowsText) {
  const FailureCase& failure = GetParam();
  PatchServer::PatchManifest manifest = PublishContent();
  StartClient(failure.profile);
  // Gives the row a mounted state from another host to lose or keep. Starting from nothing, a kept
  // state and an emptied one would look alike.
  AdoptMinimal(kOtherHost);
  failure.arrange(*this, manifest);

  const ScreenRecord& screen = CheckToEnd(failure.host);

  EXPECT_EQ(screen.dones.front(), std::optional<std::string>(failure.text));
  if (*failure.warning != '\0') {
    EXPECT_TRUE(log_.Contains(failure.warning)) << failure.warning;
  }
  // No revision was stored for this host before, so an untouched preference means the key is still
  // absent.
  EXPECT_FALSE(Prefs().HasKey(PatchContent::RevisionKey(Host())));
  EXPECT_FALSE(PatchContent::Checked(Host()));
  EXPECT_EQ(PatchContent::Checked(kOtherHost), !failure.emptiesState);
  EXPECT_EQ(static_cast<bool>(PatchContent::Core()), !failure.emptiesState);
  if (failure.emptiesState) {
    EXPECT_TRUE(Get<Platform::AssetPacks>().Mounted().empty()) << "nothing half-mounted";
  }
}

void Publish(ManifestCheckTest& test, const PatchServer::PatchManifest& manifest) { test.PublishManifest(manifest); }

// The name generator at the end turns each row's name into part of the test name, so names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ManifestCheckFailureTest,
    ::testing::Values(
        FailureCase{"InvalidAddress", [](auto&, auto&) {}, kInvalidAddress, false, "evil@patch.kelvox.test"},
        FailureCase{"NotFound", [](auto& t, auto&) { t.Server().SetKnob("manifest.json", PathKnob{.status = 404}); },
                    kNotResponding, false, "", Testing::ManifestFixture::Profile(),
                    "TAMSK_PATCH manifest request failed: InvalidData"},
        FailureCase{"Redirect",
                    [](auto& t, auto&) {
                      t.Server().SetKnob("manifest.json", PathKnob{.status = 302, .location = "https://a.test/"});
                    },
                    kNotResponding},
        FailureCase{"RefusedPort",
                    [](auto& t, auto&) {
                      // Port 0 lets the system choose a free port. The inner scope closes the
                      // listener again, so the client then connects to a port where nobody
                      // listens.
                      int closed = 0;
                      {
                        Platform::TcpListener listener(t.Host(), 0);
                        closed = listener.Port();
                      }
                      // The template keyword is needed because t is a deduced parameter; without
                      // it the compiler would read the angle bracket as a comparison.
                      t.template Get<Platform::HttpClient>().SetHttpsPort(closed);
                    },
                    kNotResponding},
        FailureCase{"TamperedManifest",
                    [](auto& t, auto& m) {
                      // Signed while the revision is still 1. The payload is then swapped for one
                      // with revision 2 while the rest of the envelope stays, so the signature no
                      // longer matches. Signing after the change would yield a valid manifest.
                      auto envelope = nlohmann::json::parse(Testing::ManifestSigner::Sign(m.PayloadJson()));
                      m.revision = 2;
                      const std::string changed = m.PayloadJson();
                      envelope["payload"] = Platform::Text::Base64Encode(
                          std::span(reinterpret_cast<const uint8_t*>(changed.data()), changed.size()));
                      t.WriteFile(t.server_->Root() / "manifest.json", envelope.dump());
                    },
                    kRejected, false, "", Testing::ManifestFixture::Profile(),
                    "TAMSK_PATCH manifest rejected: InvalidData"},
        FailureCase{
            "ManifestOverTheCap",
            [](auto& t, auto&) { t.Server().SetKnob("manifest.json", PathKnob{.body = std::string(70000, ' ')}); },
            kRejected, false, "", Testing::ManifestFixture::Profile(), "TAMSK_PATCH manifest rejected: InvalidData"},
        FailureCase{"MinClient3", [](auto& t, auto& m) { m.minClient = 3, Publish(t, m); }, kNeedsNewerClient},
        FailureCase{"RequiredPackageWithoutCallback",
                    [](auto& t, auto& m) {
                      // The same record is accepted by a callback elsewhere; here CheckToEnd
                      // passes none, so the check ends with a text instead.
                      m.apk = PatchServer::ApkRecord{42, std::string(64, 'c'), 1000};
                      Publish(t, m);
                    },
                    kNeedsNewerClient},
        FailureCase{"PackMissing", [](auto& t, auto&) { fs::remove(t.server_->Root() / "public" / t.FileOf(t.core_)); },
                    kNotVerified, false, "", Testing::ManifestFixture::Profile(),
                    "TAMSK_PATCH Android download failed status=16 reason=404"},
        FailureCase{"CoreWithoutCatalog",
                    [](auto& t, auto& m) {
                      // The manifest carries this pack's real hash and sizes, so it passes the
                      // download checks and fails on its content, which is why this row empties
                      // the state.
                      const auto core = t.PublishPack([](Platform::PackWriter& w) { w.AddText("Core/x", "y"); });
                      m.core = {core.sha256, core.bytes, core.plainBytes};
                      Publish(t, m);
                    },
                    kIncompatibleFiles, true},
        FailureCase{"WorldWithoutFirstMap",
                    [](auto& t, auto& m) {
                      // The core pack in this row is the good one, so the empty mount list at the
                      // end shows that it is given up along with the world pack.
                      const auto world = t.PublishPack(
                          [](Platform::PackWriter& w) { w.AddScene("Scenes/kelvox_map_b2.scene", "map"); });
                      m.world = {world.sha256, world.bytes, world.plainBytes};
                      Publish(t, m);
                    },
                    kIncompatibleMaps, true},
        FailureCase{"InstalledVersionOverflow",
                    [](auto& t, auto& m) {
                      // The installed version in this row is 2147483648, one past the largest
                      // int32_t. It has to end in Overflow; wrapped to a negative number it would
                      // look older than 42 and ask for an update.
                      m.apk = PatchServer::ApkRecord{42, std::string(64, 'c'), 1000};
                      Publish(t, m);
                    },
                    kNotVerified, false, "", Testing::ManifestFixture::Profile(int64_t{1} << 31),
                    "TAMSK_PATCH manifest check failed: Overflow"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManifestCheckTest, APreferencesSaveThatFailsOnlyWarnsAndTheCheckSucceeds) {
  PublishContent(2);
  StartClient();
  // Puts a non-empty directory where the preferences file belongs, so writing the file fails while
  // the values in memory remain readable.
  fs::create_directories(DataFolder() / "preferences.json" / "in-the-way");
  EXPECT_EQ(CheckToEnd().dones.front(), std::nullopt);
  EXPECT_TRUE(log_.Contains("Preferences were not saved"));
  EXPECT_EQ(Prefs().GetString(PatchContent::RevisionKey(Host())), "2");
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH ready revision=2"));
}

TEST_F(ManifestCheckTest, AHangingServerGetsTheNotRespondingTextAtFifteenSeconds) {
  PublishContent();
  StartClient();
  // Accepts connections but never speaks, so the client connects and then waits for a TLS answer.
  Platform::TcpListener silent(Host(), 0);
  // Keeps the accepted connection open after the polling lambda returns. Closing it would end the
  // handshake early, as a failure and not as a hang.
  std::unique_ptr<Platform::ByteStream> held;
  struct Hang {
    const char* name = "";
    std::function<void()> arrange{};
    // Real I/O up to the point where the server stops answering.
    std::function<bool()> hanging{};
  };
  const Hang hangs[] = {
      {"no answer", [&] { Server().SetKnob("manifest.json", PathKnob{.body = "{}", .holdAfterBytes = 0}); },
       [&] { return Server().WaitUntilHolding("manifest.json", {}); }},
      {"stalled handshake", [&] { Get<Platform::HttpClient>().SetHttpsPort(silent.Port()); },
       [&] { return (held = silent.Accept(std::chrono::milliseconds(0))) != nullptr; }},
  };
  for (const Hang& hang : hangs) {
    hang.arrange();
    ScreenRecord& screen = Check();
    ASSERT_TRUE(runtime_->RunUntil(hang.hanging, kWallLimit)) << hang.name;
    // The hang is reached before time is stepped. 14.999 must still leave the check waiting, and
    // the last 0.001 completes the fifteen seconds, which pins the limit from both sides.
    runtime_->Step(14.999);
    EXPECT_TRUE(screen.dones.empty()) << hang.name;
    runtime_->Step(0.001);
    EXPECT_EQ(screen.dones, (std::vector<std::optional<std::string>>{std::string(kNotResponding)})) << hang.name;
    // Lets go of the held answer so that the server is not left holding it into the next row.
    Server().Release("manifest.json");
  }
}

TEST_F(ManifestCheckTest, AStoppedCheckCallsNothingAndReleasesItsRequest) {
  PublishContent();
  Server().SetKnob("manifest.json", PathKnob{.body = "{}", .holdAfterBytes = 0});
  StartClient();
  ScreenRecord screen;
  // Started directly and not through Check, because the routine's id is needed to stop it.
  const auto id =
      Run(PatchContent::Check(Host(), screen.Report(), screen.Done(), screen.Background(), nullptr, screen.Progress()));
  ASSERT_TRUE(runtime_->RunUntil([&] { return Server().WaitUntilHolding("manifest.json", {}); }, kWallLimit));
  owner_->StopRoutine(id);
  Frames(2);
  // Looked at before the server releases its answer, so the transfer must have ended through the
  // stop and not by completing.
  EXPECT_EQ(Get<Platform::HttpClient>().ActiveTransfers(), 0u);
  Server().Release("manifest.json");
  // Twenty steps of 1.0 go past the fifteen-second limit, so neither the late answer nor the
  // timeout may reach the stopped check.
  Frames(20, 1.0);
  EXPECT_TRUE(screen.dones.empty());
  EXPECT_EQ(screen.statuses, (std::vector<std::string>{"Se verifică actualizările…"}));
}

TEST_F(ManifestCheckTest, ACheckStoppedWhileItsPackMountsLeavesNothingMountedAndTheNextCheckMountsIt) {
  PublishContent();
  StartClient();
  // Filling the cache by hand spares the check its downloads and takes it straight to verifying
  // and mounting.
  fs::create_directories(Cache());
  fs::copy_file(server_->Root() / "public" / FileOf(core_), CachePath(core_));
  fs::copy_file(server_->Root() / "public" / FileOf(world_), CachePath(world_));
  ScreenRecord stopped;
  const auto id = Run(PatchContent::Check(Host(), stopped.Report(), stopped.Done(), stopped.Background(), nullptr,
                                          stopped.Progress()));
  // The cache check shows its end, and the frame after it asks for the core pack's mount.
  ASSERT_TRUE(Drive([&] { return !stopped.progress.empty() && stopped.progress.back() == 1.0f; }));
  // This one frame requests the mount. The assertion after it confirms that nothing is mounted
  // yet, so the stop falls between request and completion; the frames after the stop give a late
  // mount time to appear.
  Frames(1, 0);
  ASSERT_TRUE(Get<Platform::AssetPacks>().Mounted().empty());
  owner_->StopRoutine(id);
  Frames(3, 0);
  EXPECT_TRUE(Get<Platform::AssetPacks>().Mounted().empty());
  EXPECT_TRUE(stopped.dones.empty());

  const ScreenRecord& screen = CheckToEnd();
  EXPECT_EQ(screen.dones.front(), std::nullopt);
  EXPECT_TRUE(PatchContent::Checked(Host()));
  EXPECT_EQ(Get<Platform::AssetPacks>().Mounted().size(), 2u);
}

class ManifestCheckWrongNameTest : public ManifestCheckTest {
 protected:
  // The inner braces fill the first option, the names in the server's certificate, with one that
  // the client does not ask for.
  ManifestCheckWrongNameTest() : ManifestCheckTest({{"patch.other.test"}}) {}
};

TEST_F(ManifestCheckWrongNameTest, ACertificateForAnotherNameIsNotAnAnswer) {
  PublishContent();
  StartClient();
  EXPECT_EQ(CheckToEnd().dones.front(), std::optional<std::string>(kNotResponding));
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH manifest request failed: Crypto"));
}

TEST_F(ManifestCheckTest, ACertificateOfAnotherAuthorityIsNotAnAnswer) {
  PublishContent();
  StartClient();
  const PatchServer::CertificateAuthority stranger("Another CA");
  PatchServer::CertificateAuthority::WriteFile(data_.Path() / "stranger.pem", stranger.CertificatePem(), false);
  // The client now accepts certificates from the stranger alone, so the handshake with the real
  // server fails and the manifest request is never sent, hence the count of 0 below.
  Get<Platform::HttpClient>().SetCaBundle(data_.Path() / "stranger.pem");
  EXPECT_EQ(CheckToEnd().dones.front(), std::optional<std::string>(kNotResponding));
  EXPECT_EQ(ManifestRequests(Server()), 0u);
}

}  // namespace
}  // namespace Kelvox::Network
