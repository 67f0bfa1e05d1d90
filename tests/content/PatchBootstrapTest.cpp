/*
 * Runs the patcher as a player meets it, against a local patch server, and checks what the screen
 * says, which scenes were built and which requests arrived. A test publishes content, calls Boot()
 * to start the client and run its first frame, then pumps frames with Drive() or moves time with
 * Step() until the screen reaches a state. The scene builders and SessionCloser write into the
 * fixture's built_ and closes_, so reloads can be counted across scenes. Screen() and Ui() go
 * through PatchBootstrap::Instance(), so they need Boot() first.
 */
#include "content/PatchBootstrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/AndroidClientUpdate.h"
#include "content/AndroidPatchDownload.h"
#include "content/GameText.h"
#include "content/ManifestFixture.h"
#include "content/PatchContent.h"
#include "content/PatchSessionCloser.h"
#include "platform/android/PackageArchive.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/http/HttpClient.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiInputModule.h"

namespace Kelvox::Network {
namespace {

using PatchServer::PatchManifest;
using Platform::PanelSettings;

constexpr std::string_view kPreparing = "Pregătirea jocului";
constexpr std::string_view kFailed = "Actualizarea a eșuat";
constexpr std::string_view kRetry = "Încearcă din nou";
constexpr std::string_view kMandatory = "Actualizare obligatorie";
constexpr std::string_view kClosing = "Se închide sesiunea pentru actualizare…";
constexpr std::string_view kNotResponding = "Serverul de actualizări nu răspunde. Încearcă din nou.";
constexpr std::string_view kConfirmInAndroid = "Confirmă actualizarea în Android și apasă «Deschide» după instalare.";
constexpr std::string_view kMap = "kelvox_map_a1";
constexpr std::string_view kBootScene = "Boot";
// One ordinary frame, in seconds. Tests pass larger values to Step() where the watch or the
// countdown has to move.
constexpr double kFrame = 1.0 / 60;

// Must match the status label byte for byte, line break included: Countdown(9) ends in "în 9 s.".
std::string Countdown(int seconds) {
  return "Este disponibilă o actualizare.\nJocul se deconectează în " + std::to_string(seconds) + " s.";
}

// The game's side of a reload, as the online panel will do it: counts the sessions it was asked to close.
class SessionCloser : public Platform::Component, public PatchSessionCloser {
 public:
  // Holds a pointer to the fixture's counter, not a count of its own, because a reload builds a
  // new map with a new closer and the total has to go on across both.
  explicit SessionCloser(int& closes) : closes_(&closes) {}
  void CloseForPatch() override { ++*closes_; }

 private:
  int* closes_;
};

class PatchBootstrapTest : public Testing::ManifestFixture {
 protected:
  // The Android app as it starts: the patcher's run-on-load hook, the application's first scene, and the map
  // builder that the world pack's scene names, which puts a session closer into the map. Runs the first frame.
  void Boot(bool firstRun = false, Platform::AndroidProfile profile = Profile()) {
    // Host and language have to be in place before Step() below, because Install runs inside that
    // first frame and the launch starts from there.
    StartClient(std::move(profile));
    Prefs().SetString(PatchBootstrap::HostPreference, Host());
    // Without a selected language the patcher shows its language choice first, so a first run is
    // made by leaving this out.
    if (!firstRun) GameText::Select("ro");
    auto& scenes = Get<Platform::SceneManager>();
    scenes.RegisterBuilder("boot", [this](Platform::Scene&, const nlohmann::json&) { built_.push_back("boot"); });
    scenes.RegisterBuilder("map", [this](Platform::Scene& scene, const nlohmann::json&) {
      // The decrement comes after the comparison. With mapFails_ = 1 the first build sees 1 and
      // throws, and the second sees 0 and succeeds; from then on the value is negative and no
      // build fails.
      if (mapFails_-- > 0) throw std::runtime_error("the map's assets are broken");
      // Recorded after the possible throw, so Maps() counts only builds that got past it.
      built_.push_back("map");
      scene.CreateObject("online panel").AddComponent<SessionCloser>(closes_);
    });
    scenes.AddBuildScene("Scenes/Boot.scene", "boot");
    // Registered before the first Step(), as the hook runs ahead of the first scene.
    runtime_->AddBeforeFirstScene(&PatchBootstrap::Install);
    runtime_->Step(kFrame);
    // A failed ASSERT leaves only Boot(), not the calling test, which would then go on with a null
    // Instance().
    ASSERT_NE(PatchBootstrap::Instance(), nullptr);
    // Gives the button the name by which the tests click it through Ui().
    Screen().Primary().SetName("primary");
  }
  // Returns the manifest so that a test can change single fields and publish it again as the
  // server's next state. A null server stands for the fixture's own.
  PatchManifest PublishContent(int64_t revision = 1, PatchServer::PatchServer* on = nullptr) {
    PatchManifest manifest = ManifestOf(PublishCore("core", 0, on), PublishWorld("world", 0, on), revision);
    PublishManifest(manifest, on);
    return manifest;
  }

  PatchScreen& Screen() { return PatchBootstrap::Instance()->Screen(); }
  Platform::UiDriver Ui() { return Platform::UiDriver(PatchBootstrap::Instance()->Document().Root()); }
  const Platform::Scene& Active() { return Get<Platform::SceneManager>().ActiveScene(); }
  size_t ManifestRequests(PatchServer::PatchServer* on = nullptr) {
    return (on != nullptr ? *on : Server()).RequestsFor(PatchServer::PatchServer::kManifest).size();
  }
  size_t Maps() const { return static_cast<size_t>(std::ranges::count(built_, "map")); }

  // Waits for the build and for the patch screen to hide. The count runs from the start of the
  // test, so after one reload the caller passes 2: the first map alone can't satisfy that.
  bool MapOpened(size_t times = 1) {
    return Drive([&] { return Maps() >= times && !Screen().Displayed(); });
  }
  bool PrimaryOffered() {
    return Drive([&] { return Screen().Primary().Displayed(); });
  }
  // Patched, in the first map, and a minute later the server has a new premium pack and nothing else.
  void ReachCountdown() {
    PatchManifest published = PublishContent();
    Boot();
    ASSERT_TRUE(MapOpened());
    published.revision = 2;
    // Only the hash in the manifest changes, and no premium pack is published for it. The core and
    // world records stay equal, which leaves premium as the sole difference.
    published.premium.sha256 = std::string(PatchContent::HashLength, 'f');
    PublishManifest(published);
    // A single step as long as the watch interval makes the next check due at once.
    runtime_->Step(PatchBootstrap::WatchSeconds);
    ASSERT_TRUE(Drive([&] { return Screen().Status() == Countdown(PatchBootstrap::CountdownSeconds); }));
  }

  std::vector<std::string> built_;
  int closes_ = 0;
  // How many of the coming map builds still throw; set it before Boot() to hit the first launch.
  int mapFails_ = 0;
};

TEST_F(PatchBootstrapTest, InstallMakesOnePersistentPatcherWithItsOwnUi) {
  WriteResource("TamskoPatchTheme.uss", ".patch-shell { color: white; }");
  Boot();
  PatchBootstrap& patcher = *PatchBootstrap::Instance();
  Platform::SceneObject& object = patcher.Object();
  EXPECT_EQ(object.Name(), "Tamsko patcher");
  EXPECT_TRUE(object.KeptAcrossLoads());
  const Platform::SceneObject* input = object.FindChild("Patch input");
  ASSERT_NE(input, nullptr);
  EXPECT_NE(input->GetComponent<Platform::UiEventSystem>(), nullptr);
  EXPECT_NE(input->GetComponent<Platform::UiInputModule>(), nullptr);

  const PanelSettings& settings = *patcher.Document().Settings();
  EXPECT_EQ(settings.scaleMode, PanelSettings::ScaleMode::ScaleWithScreenSize);
  EXPECT_EQ(settings.referenceResolution.x, 1280);
  EXPECT_EQ(settings.referenceResolution.y, 720);
  EXPECT_EQ(settings.screenMatchMode, PanelSettings::ScreenMatchMode::MatchWidthOrHeight);
  EXPECT_EQ(settings.match, 1);
  EXPECT_EQ(settings.sortingOrder, 100);
  EXPECT_TRUE(settings.themeStyleSheet);
  Platform::Element& root = patcher.Document().Root();
  EXPECT_EQ(root.Font(), Get<Platform::BuiltinResources>().RuntimeFont());
  EXPECT_EQ(Screen().Parent(), &root);

  // A second Install must leave the first patcher in place. The count looks at the objects kept
  // across loads, where a duplicate would show up.
  PatchBootstrap::Install();
  const auto kept = Get<Platform::SceneManager>().KeptObjects().Roots();
  EXPECT_EQ(std::ranges::count_if(kept, [](const auto* root) { return root->Name() == PatchBootstrap::ObjectName; }),
            1)
      << "one patcher per process";

  // An overlay is a further screen under the same root; it doesn't replace the one that Screen()
  // returns.
  PatchScreen& overlay = PatchBootstrap::ShowOverlay("Premium");
  EXPECT_NE(&overlay, &Screen());
  EXPECT_EQ(overlay.Parent(), &root);
  EXPECT_EQ(overlay.Title(), "Premium");

  // The instance must go with the runtime, or a later test in this process would find a dangling
  // patcher.
  runtime_.reset();
  EXPECT_EQ(PatchBootstrap::Instance(), nullptr);
}

TEST_F(PatchBootstrapTest, AFirstRunChoosesTheLanguageBeforeTheScreenShows) {
  // Builds a catalogue with one entry, keyed by "text." plus the Romanian source text. The extra
  // pair of braces makes "entries" an array holding one object instead of an object.
  const auto catalog = [](std::string_view text) {
    return nlohmann::json{{"entries", {{{"key", "text.Continuă în fundal"}, {"text", text}}}}}.dump();
  };
  WriteResource("KelvoxLocalization/en/patch.json", catalog("Continue in background"));
  WriteResource("KelvoxLocalization/es/patch.json", catalog("Continuar en segundo plano"));
  PublishContent();
  Boot(true);
  Platform::Element& root = PatchBootstrap::Instance()->Document().Root();
  EXPECT_FALSE(Screen().Displayed());
  ASSERT_NE(root.Find("first-language-screen"), nullptr);
  EXPECT_EQ(Get<Platform::HttpClient>().ActiveTransfers(), 0u) << "nothing is checked before the choice";

  Platform::UiDriver ui = Ui();
  ui.Click("language-es");
  ui.Click("language-continue");

  EXPECT_EQ(root.Find("first-language-screen"), nullptr);
  EXPECT_TRUE(Screen().Displayed());
  EXPECT_EQ(Screen().Background().Text(), "Continuar en segundo plano");
  // The Spanish catalogue above has no entry for this title, so it stays in Romanian while the
  // button beside it is translated.
  EXPECT_EQ(Screen().Title(), kPreparing);
  EXPECT_EQ(Get<Platform::HttpClient>().ActiveTransfers(), 1u) << "the launch began";
}

TEST_F(PatchBootstrapTest, PatchesThenOpensTheFirstMapFromTheWorldPack) {
  PublishContent();
  // A package left over from an earlier client update.
  const std::string stale = std::string(PatchContent::HashLength, 'a') + ".apk";
  WriteFile(Cache() / stale, "old package");
  Boot();
  // Set after the first frame has run, so the removal checked below has to happen later in the
  // launch than Install.
  Prefs().SetString(AndroidClientUpdate::PendingApk, stale);
  EXPECT_TRUE(Screen().Displayed());
  EXPECT_EQ(Screen().Title(), kPreparing);
  EXPECT_FALSE(Screen().Primary().Displayed());

  ASSERT_TRUE(MapOpened());

  EXPECT_EQ(Screen().Status(), "Se deschide jocul…");
  EXPECT_EQ(Active().Name(), kMap);
  EXPECT_EQ(Active().Path(), "Scenes/Maps/kelvox_map_a1.scene") << "the world pack's scene";
  // The boot scene was added to the build list; the map comes from a pack and has no place in it,
  // hence -1.
  EXPECT_EQ(Active().BuildIndex(), -1);
  EXPECT_EQ(built_, (std::vector<std::string>{"boot", "map"}));
  EXPECT_FALSE(Prefs().HasKey(AndroidClientUpdate::PendingApk));
  EXPECT_FALSE(std::filesystem::exists(Cache() / stale));
  EXPECT_TRUE(PatchContent::Checked(Host()));
}

TEST_F(PatchBootstrapTest, ANewPremiumPackAloneCountsDownOneSecondApartThenReloads) {
  PatchManifest published = PublishContent();
  Boot();
  ASSERT_TRUE(MapOpened());
  // This reference keeps the pack object alive past the reload, so its Mounted() can still be
  // asked afterwards.
  const std::shared_ptr<Platform::AssetPack> core = PatchContent::Core();
  published.revision = 2;
  published.premium.sha256 = std::string(PatchContent::HashLength, 'f');
  PublishManifest(published);

  // Stops one second short of the interval, then crosses it, which pins the check to the exact
  // boundary instead of somewhere before it.
  runtime_->Step(PatchBootstrap::WatchSeconds - 1);
  EXPECT_EQ(Get<Platform::HttpClient>().ActiveTransfers(), 0u) << "a minute has not passed";
  runtime_->Step(1);
  EXPECT_EQ(Get<Platform::HttpClient>().ActiveTransfers(), 1u);
  ASSERT_TRUE(Drive([&] { return Screen().Displayed(); }));
  EXPECT_EQ(Screen().Title(), kPreparing);
  EXPECT_EQ(Screen().Primary().Text(), "Actualizează acum");
  EXPECT_TRUE(Screen().Primary().Displayed());
  EXPECT_EQ(Screen().DisplayedPercent(), PatchScreen::IndeterminatePercent);

  // The samples are taken at 0, 0.5, 1, 2 … 9 seconds and read 10, 10, 9, 8 … 1. The half-second
  // sample shows that the number changes on whole seconds and not on every frame.
  std::vector<std::string> seen{Screen().Status()};
  runtime_->Step(0.5);
  seen.push_back(Screen().Status());
  for (int i = 0; i < PatchBootstrap::CountdownSeconds - 1; ++i) {
    // The first pass adds only 0.5, completing the second begun above; later passes add a whole
    // one.
    runtime_->Step(i == 0 ? 0.5 : 1);
    seen.push_back(Screen().Status());
  }
  // The 10 appears twice, once here and once from the loop, which makes 11 entries for the 11
  // samples.
  std::vector<std::string> expected{Countdown(10)};
  for (int count = 10; count >= 1; --count) expected.push_back(Countdown(count));
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(closes_, 0);

  // The tenth second ends the countdown: the session is closed exactly once, and the button goes
  // so that it can't be pressed during the reload.
  runtime_->Step(1);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(Screen().Status(), kClosing);
  EXPECT_FALSE(Screen().Primary().Displayed());
  ASSERT_TRUE(MapOpened(2));
  EXPECT_EQ(built_, (std::vector<std::string>{"boot", "map", "boot", "map"}));
  EXPECT_FALSE(core->Mounted()) << "the content was reset";
  // One request from the first launch, one from the watch and one from the launch after the
  // reload.
  EXPECT_EQ(ManifestRequests(), 3u) << "a new launch checked again";
  ASSERT_TRUE(PatchContent::MountedManifest());
  EXPECT_EQ(PatchContent::MountedManifest()->revision, 2);
  EXPECT_EQ(closes_, 1);
}

TEST_F(PatchBootstrapTest, UpdateNowReloadsWithinOneFrame) {
  ReachCountdown();
  runtime_->Step(1);
  EXPECT_EQ(Screen().Status(), Countdown(9));

  Ui().Click("primary");
  // The click only asks for the reload; the closing happens in the next frame, so nothing has been
  // counted yet.
  EXPECT_EQ(closes_, 0);
  runtime_->Step(kFrame);

  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(Screen().Status(), kClosing);
}

TEST_F(PatchBootstrapTest, ChangeHostDuringTheCountdownReloadsAtOnceFromTheNewHost) {
  Testing::SecondPatchHost second(*server_);
  // The second host has its content before the switch, so the launch after ChangeHost can finish.
  PublishContent(1, &second.Server());
  ReachCountdown();

  PatchBootstrap::ChangeHost(second.Ip());

  // No frame has run since ChangeHost, so the close and the new status must come from the call
  // itself, unlike "Update now", which needs a frame.
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(Screen().Status(), kClosing);
  EXPECT_EQ(PatchBootstrap::Host(), second.Ip());
  // A separate Preferences object reads the data folder, which shows that the value reached the
  // disk and not only the running client's memory.
  const Platform::Preferences saved(DataFolder());
  EXPECT_EQ(saved.GetString(PatchBootstrap::HostPreference), second.Ip()) << "saved at once";
  ASSERT_TRUE(MapOpened(2));
  EXPECT_EQ(ManifestRequests(&second.Server()), 1u);
  EXPECT_TRUE(PatchContent::Checked(second.Ip()));

  // Runs past the moment the old countdown would have ended; if it were still alive it would close
  // the new map's session and make this 2.
  for (int i = 0; i < PatchBootstrap::CountdownSeconds; ++i) runtime_->Step(1);
  EXPECT_EQ(closes_, 1) << "the old countdown is gone";
}

TEST_F(PatchBootstrapTest, ChangeHostDuringTheCheckAbandonsItsRequest) {
  Testing::SecondPatchHost second(*server_);
  PublishContent(1, &second.Server());
  PublishContent();
  const std::string manifest(PatchServer::PatchServer::kManifest);
  // Holds the reply before its first byte, so the check is still under way when the host changes.
  Server().SetKnob(manifest, PatchServer::PathKnob{.holdAfterBytes = 0});
  Boot();
  // Each attempt waits on the server for just a millisecond, so frames keep running in between and
  // the client can send its request.
  ASSERT_TRUE(Drive([&] { return Server().WaitUntilHolding(manifest, std::chrono::milliseconds(1)); }));

  PatchBootstrap::ChangeHost(second.Ip());
  runtime_->Step(kFrame);

  // A request left over from the old host would still be held by the server and make this 2.
  EXPECT_EQ(Get<Platform::HttpClient>().ActiveTransfers(), 1u) << "only the new host's check is left";
  ASSERT_TRUE(MapOpened());
  EXPECT_TRUE(PatchContent::Checked(second.Ip()));
}

TEST_F(PatchBootstrapTest, AFailedCheckWaitsForTheRetryThenLaunchesOnce) {
  Server().SetKnob(std::string(PatchServer::PatchServer::kManifest), PatchServer::PathKnob{.status = 500});
  Boot();
  ASSERT_TRUE(PrimaryOffered());
  EXPECT_EQ(Screen().Title(), kFailed);
  EXPECT_EQ(Screen().Status(), kNotResponding);
  EXPECT_EQ(Screen().DisplayedPercent(), PatchScreen::IndeterminatePercent);
  EXPECT_EQ(Screen().Percentage(), "—");
  EXPECT_EQ(Screen().Primary().Text(), kRetry);
  // Five idle seconds give an automatic retry the chance to show itself as a second request.
  for (int i = 0; i < 5; ++i) runtime_->Step(1);
  EXPECT_EQ(ManifestRequests(), 1u) << "no retry of its own";

  // The server recovers before the click, so the retry has a manifest to find.
  Server().ClearKnob(PatchServer::PatchServer::kManifest);
  PublishContent();
  Ui().Click("primary");
  // The second press comes before any frame has run. It must not start another launch: the total
  // stays at 2 requests, the failed one and a single retry.
  Ui().Click("primary");
  ASSERT_TRUE(MapOpened());

  EXPECT_EQ(ManifestRequests(), 2u);
  EXPECT_EQ(Get<Platform::RoutineScheduler>().Count(), 1u) << "one chain, now watching";
}

TEST_F(PatchBootstrapTest, AMapThatDoesNotOpenStillOffersTheRetry) {
  PublishContent();
  // The first map build throws after patching has succeeded, so the failure lies past the download
  // and still has to lead back to the retry button.
  mapFails_ = 1;
  Boot();
  ASSERT_TRUE(PrimaryOffered());
  EXPECT_EQ(Screen().Title(), kFailed);
  EXPECT_EQ(Screen().Status(), "Actualizarea nu a putut fi verificată. Încearcă din nou.");
  // The builder throws a std::runtime_error; the launch reports it under its own error kind.
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH launch failed: InvalidOperation"));

  Ui().Click("primary");
  ASSERT_TRUE(MapOpened());
  EXPECT_EQ(Active().Name(), kMap);
}

class PatchBootstrapClientTest : public PatchBootstrapTest {
 protected:
  // Hash and size are taken from the package itself, so the download matches its record whatever
  // name is passed in. A test can thus make the package name the only thing that is wrong.
  void PublishClient(std::string_view packageName) {
    // The 42 here is repeated in the record below; the two must agree for the package to pass as
    // the one announced.
    const std::vector<uint8_t> bytes = Platform::PackageArchive::Make(packageName, 42, std::vector<uint8_t>(4096, 7));
    PatchManifest manifest = ManifestOf(PublishCore(), PublishWorld());
    manifest.apk = PatchServer::ApkRecord{42, HashOf(bytes), static_cast<int64_t>(bytes.size())};
    // The file is stored under its own hash, the name a client can derive from the manifest.
    WriteBytes(server_->Root() / "public" / (manifest.apk->sha256 + ".apk"), bytes);
    PublishManifest(manifest);
  }
  size_t Intents() { return AndroidPatchDownload::Activity().StartedIntents().size(); }
  void Press() {
    // Clears the status first, so that the text found afterwards was written by this press and
    // isn't left from the one before.
    Screen().SetStatus("");
    Ui().Click("primary");
  }
};

TEST_F(PatchBootstrapClientTest, AMandatoryClientOffersTheInstallerAndNeverAMap) {
  PublishClient(kPackage);
  Boot(false, Profile(41));
  ASSERT_TRUE(PrimaryOffered());
  EXPECT_EQ(Screen().Title(), kMandatory);
  EXPECT_EQ(Screen().Status(), "Actualizarea aplicației a fost verificată și este gata de instalare.");
  EXPECT_EQ(Screen().Primary().Text(), "Instalează");

  // The button stays usable after an installer was started, for a player who dismissed it; each
  // press adds one intent.
  for (size_t press = 1; press <= 2; ++press) {
    Press();
    EXPECT_EQ(Screen().Status(), kConfirmInAndroid);
    EXPECT_EQ(Intents(), press);
  }
  // Three whole watch intervals pass without a new request or a map.
  for (int i = 0; i < 3; ++i) runtime_->Step(PatchBootstrap::WatchSeconds);
  EXPECT_EQ(Active().Name(), kBootScene);
  EXPECT_EQ(Maps(), 0u);
  EXPECT_EQ(ManifestRequests(), 1u) << "nothing watches while the old client waits";

  // A stopped wait takes its click handler along: the next launch's button opens one installer per press.
  PatchBootstrap::ChangeHost(Host());
  ASSERT_TRUE(PrimaryOffered());
  Press();
  // Two presses before the host change and one after it make 3; an old handler still attached
  // would have made 4.
  EXPECT_EQ(Intents(), 3u);
  EXPECT_EQ(Maps(), 0u);
}

TEST_F(PatchBootstrapClientTest, APackageThatFailsItsCheckOffersTheRetryUnderTheMandatoryTitle) {
  // The record fits the bytes, but the package isn't named kPackage, so the check has to look
  // inside the downloaded file.
  PublishClient("ro.example.other");
  Boot(false, Profile(41));
  ASSERT_TRUE(PrimaryOffered());
  // The title stays on the mandatory update, not the general failure title, because a retry is the
  // only way on.
  EXPECT_EQ(Screen().Title(), kMandatory);
  EXPECT_EQ(Screen().Status(), "Aplicația descărcată nu a putut fi verificată. Încearcă din nou.");
  EXPECT_EQ(Screen().Primary().Text(), kRetry);
  EXPECT_EQ(Maps(), 0u);
}

}  // namespace
}  // namespace Kelvox::Network
