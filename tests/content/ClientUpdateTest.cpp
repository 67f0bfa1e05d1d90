/*
 * Checks the Android app update from the release description to the installer screen, against a
 * test server and a simulated Android device. A test publishes a package under its SHA-256,
 * fetches it and receives the download job's number, or 0 when there is nothing to install. That
 * number then goes to OpenInstaller, which answers with a text for the player. Preferences tie the
 * steps together: one holds the job of each file, another names the pending package so that it can
 * be cleaned up later. The client has to be started with a device profile before anything is
 * fetched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/AndroidClientUpdate.h"
#include "content/AndroidPatchDownload.h"
#include "content/ManifestFixture.h"
#include "content/PatchContent.h"
#include "platform/android/Intent.h"
#include "platform/android/PackageArchive.h"
#include "platform/core/Error.h"

namespace Kelvox::Network {
namespace {

namespace fs = std::filesystem;
using Release = AndroidClientUpdate::Release;
using PatchServer::PathKnob;
using Platform::Intent;
using Testing::ScreenRecord;

// The answers of OpenInstaller are compared in full, so a change of wording in the client has to
// be repeated here.
constexpr std::string_view kAllowInstalls =
    "Permite instalarea aplicațiilor pentru Tamsko, apoi revino și apasă «Instalează».";
constexpr std::string_view kConfirmInAndroid = "Confirmă actualizarea în Android și apasă «Deschide» după instalare.";
constexpr std::string_view kFileUnavailable =
    "Fișierul actualizării este indisponibil. Repornește jocul pentru a-l verifica.";
constexpr std::string_view kInstallerFailed = "Android nu a putut porni instalatorul. Încearcă din nou.";

// Allowed are versions from 1 to 2100000000, sizes from 1 byte to 536870912 (512 MiB), and hashes
// of 64 lowercase characters.
TEST(ClientUpdateValidTest, AcceptsOnlyVersionsSizesAndHashesWithinTheirBounds) {
  const std::string hash(64, 'a');
  struct Case {
    Release release{};
    bool valid = false;
  };
  // The first two rows sit on the lower and upper limits. Every rejected row breaks a single rule,
  // so a failure points straight at it.
  const Case cases[] = {
      {{1, hash, 1}, true},
      {{2100000000, hash, 536870912}, true},
      {{0, hash, 1}, false},
      {{2100000001, hash, 1}, false},
      {{-5, hash, 1}, false},
      {{1, hash, 0}, false},
      {{1, hash, 536870913}, false},
      {{1, std::string(64, 'A'), 1}, false},
      {{1, std::string(63, 'a'), 1}, false},
  };
  for (const Case& check : cases) {
    EXPECT_EQ(AndroidClientUpdate::Valid(check.release), check.valid)
        << check.release.versionCode << " " << check.release.bytes << " " << check.release.sha256;
  }
}

// Publishes packages and runs fetches, recording what the fetch reports to the screen and the job
// it hands back.
class ClientUpdateTest : public Testing::ManifestFixture {
 protected:
  // A package with our header published as public/<sha256>.apk; the release names `releaseVersion`.
  Release PublishApk(std::string_view packageName, int64_t version, std::optional<int32_t> releaseVersion = {},
                     size_t payload = 200 * 1000) {
    // The header carries the given package name and version, and the rest is filler that brings
    // the file to a realistic download size.
    const std::vector<uint8_t> bytes =
        Platform::PackageArchive::Make(packageName, version, std::vector<uint8_t>(payload, 0x5a));
    // Hash and size come from the bytes really served. The version alone can be made to disagree
    // with the package, through releaseVersion.
    const Release release{releaseVersion.value_or(static_cast<int32_t>(version)), HashOf(bytes),
                          static_cast<int64_t>(bytes.size())};
    WriteBytes(server_->Root() / "public" / FileName(release), bytes);
    return release;
  }
  static std::string FileName(const Release& release) { return release.sha256 + ".apk"; }
  fs::path CachedApk(const Release& release) const { return Cache() / FileName(release); }
  // The preference that holds the download job's number for this file.
  std::string Key(const Release& release) const { return "Tamsko.Download." + FileName(release); }
  size_t Requests(const Release& release) { return Server().RequestsFor(ServedPath(release)).size(); }

  std::string ServedPath(const Release& release) const { return "public/" + FileName(release); }

  // Clears the results of an earlier fetch first. Otherwise a second fetch in the same test would
  // look finished at once, with the old job.
  void StartFetch(const Release& release) {
    ready_.reset();
    screen_ = ScreenRecord{};
    Run(AndroidClientUpdate::Fetch(
        Address(), release, screen_.Report(), screen_.Background(), [this](int64_t id) { ready_ = id; },
        screen_.Progress()));
  }
  // Returns -1 if the callback never came, which keeps a hang apart from the 0 of a fetch that
  // ended without a package.
  int64_t AwaitReady() {
    EXPECT_TRUE(Drive([&] { return ready_.has_value(); }));
    Frames(2);
    return ready_.value_or(-1);
  }
  int64_t Fetch(const Release& release) {
    StartFetch(release);
    return AwaitReady();
  }

  // Empty until the fetch calls back, so 0 can be told from no answer yet.
  std::optional<int64_t> ready_;
  ScreenRecord screen_;
};

TEST_F(ClientUpdateTest, RequiredOnlyOnAndroidForANewerVersionCode) {
  const Release newer{42, std::string(64, 'a'), 10};
  const Release same{41, std::string(64, 'a'), 10};
  // The second argument turns Android off. The release is newer than the installed 41, so the
  // platform alone makes the answer false.
  StartClient(Profile(41), false);
  EXPECT_FALSE(AndroidClientUpdate::Required(newer)) << "off Android";

  RestartClient(Profile(41));
  EXPECT_FALSE(AndroidClientUpdate::Required(std::nullopt));
  EXPECT_TRUE(AndroidClientUpdate::Required(newer));
  EXPECT_FALSE(AndroidClientUpdate::Required(same));
  EXPECT_EQ(AndroidClientUpdate::InstalledVersion(), 41);
}

TEST_F(ClientUpdateTest, TheVersionCodeIsTheLongOneFromSdk28AndMustFitInt32) {
  // 2^32 + 41 has 41 in its low 32 bits. The older int field therefore reads a plausible 41, while
  // the long one holds 4294967337, which doesn't fit an int32.
  const int64_t wide = (int64_t{1} << 32) + 41;
  StartClient(Profile(wide, 27));
  EXPECT_EQ(AndroidClientUpdate::InstalledVersion(), 41) << "below SDK 28 the int field";

  RestartClient(Profile(wide, 28));
  // Caught by hand because the kind of the error is checked as well as its type.
  try {
    AndroidClientUpdate::InstalledVersion();
    ADD_FAILURE() << "no overflow";
  } catch (const Platform::Error& error) {
    EXPECT_EQ(error.Kind(), Platform::ErrorKind::Overflow);
  }
}

TEST_F(ClientUpdateTest, FetchDownloadsChecksAndHandsBackTheJobOfAVerifiedPackage) {
  const Release release = PublishApk(kPackage, 42);
  // Held halfway, so that the first poll finds the job still running: a job already finished by then goes
  // straight to the check without a download line.
  Server().SetKnob(ServedPath(release), PathKnob{.holdAfterBytes = release.bytes / 2});
  StartClient(Profile(41));

  // Started without waiting, because the test has to act while the download is held at half its
  // size.
  StartFetch(release);
  ASSERT_TRUE(runtime_->RunUntil([&] { return Server().WaitUntilHolding(ServedPath(release), {}); }, kWallLimit));
  Server().Release(ServedPath(release));
  const int64_t job = AwaitReady();

  EXPECT_GT(job, 0);
  EXPECT_TRUE(PatchContent::ValidFile(CachedApk(release), release.sha256, release.bytes));
  EXPECT_EQ(Prefs().GetString(AndroidClientUpdate::PendingApk), FileName(release));
  EXPECT_EQ(Prefs().GetString(Key(release)), std::to_string(job)) << "kept for the installer";
  const auto row = Downloads()->Query(job);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->title, "Tamsko · Actualizare aplicație");
  ASSERT_FALSE(screen_.statuses.empty());
  EXPECT_TRUE(screen_.statuses.front().starts_with("Se descarcă aplicația Tamsko…\n")) << screen_.statuses.front();
  EXPECT_EQ(screen_.statuses.back(), "Se verifică aplicația descărcată…");
  EXPECT_EQ(screen_.progress.back(), 1.0f);
  // Background running is switched on once for the fetch and off again at its end.
  EXPECT_EQ(screen_.backgrounds, (std::vector<bool>{true, false}));
}

// A package that is not exactly the expected build of this app goes with its job, key and preference.
TEST_F(ClientUpdateTest, APackageOfAnotherIdentityVersionOrHashIsDeleted) {
  struct Case {
    const char* name = "";
    const char* packageName = "";
    int64_t version = 0;
    PathKnob knob{};
  };
  // The first two packages arrive intact with the right hash, so only their header can give them
  // away: another package name, or version 41 where the release says 42. The third is altered by
  // the server and fails on its content.
  const Case cases[] = {
      {"another app", "ro.example.other", 42, {}},
      {"an older build", "ro.tamsko.kelvox", 41, {}},
      {"a changed file", "ro.tamsko.kelvox", 42, PathKnob{.wrongContent = true}},
  };
  // With 40 installed, even the package of version 41 would be an upgrade. It is refused for not
  // matching the release, not for being old.
  StartClient(Profile(40));
  for (const Case& wrong : cases) {
    const Release release = PublishApk(wrong.packageName, wrong.version, 42);
    Server().SetKnob(ServedPath(release), wrong.knob);
    EXPECT_EQ(Fetch(release), 0) << wrong.name;
    EXPECT_FALSE(fs::exists(CachedApk(release))) << wrong.name;
    EXPECT_FALSE(Prefs().HasKey(Key(release))) << wrong.name;
    EXPECT_FALSE(Prefs().HasKey(AndroidClientUpdate::PendingApk)) << wrong.name;
  }
  // Checked after the loop, so none of the three refused downloads has left a job behind.
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(ClientUpdateTest, ASecondFetchKeepsItsPackageAndANewerOneRemovesTheOlder) {
  const Release first = PublishApk(kPackage, 42);
  const Release newer = PublishApk(kPackage, 43);
  StartClient(Profile(41));
  const int64_t job = Fetch(first);
  ASSERT_GT(job, 0);

  // The same job number and a single request on the server show that the verified file was used
  // again and not downloaded twice.
  EXPECT_EQ(Fetch(first), job) << "the finished job is reused";
  EXPECT_EQ(Requests(first), 1u);
  EXPECT_TRUE(fs::exists(CachedApk(first)));

  // Fetching another release clears away the previous one completely: file, preference and
  // download job. The pending name then points to the new package.
  EXPECT_GT(Fetch(newer), job);
  EXPECT_FALSE(fs::exists(CachedApk(first)));
  EXPECT_FALSE(Prefs().HasKey(Key(first)));
  EXPECT_FALSE(Downloads()->Query(job));
  EXPECT_EQ(Prefs().GetString(AndroidClientUpdate::PendingApk), FileName(newer));
}

TEST_F(ClientUpdateTest, CleanPendingLeavesNamesThatAreNotAHashAndAPackageItKeeps) {
  const Release release = PublishApk(kPackage, 42);
  StartClient(Profile(41));
  ASSERT_GT(Fetch(release), 0);

  // One name is too short, one has uppercase letters and one has the wrong extension. CleanPending
  // doesn't touch the preference for any of them.
  const std::string odd[] = {"short.apk", std::string(64, 'A') + ".apk", std::string(64, 'a') + ".pak"};
  for (const std::string& name : odd) {
    Prefs().SetString(AndroidClientUpdate::PendingApk, name);
    AndroidClientUpdate::CleanPending(std::nullopt);
    EXPECT_EQ(Prefs().GetString(AndroidClientUpdate::PendingApk), name);
  }
  // The loop has overwritten the preference, so it is set back to the real package before the
  // cleaning is tested.
  Prefs().SetString(AndroidClientUpdate::PendingApk, FileName(release));
  // The argument names the package to keep. It equals the pending one here, so the file stays;
  // with nullopt below nothing is spared.
  AndroidClientUpdate::CleanPending(FileName(release));
  EXPECT_TRUE(fs::exists(CachedApk(release)));

  AndroidClientUpdate::CleanPending(std::nullopt);
  EXPECT_FALSE(fs::exists(CachedApk(release)));
  EXPECT_FALSE(Prefs().HasKey(AndroidClientUpdate::PendingApk));
  EXPECT_FALSE(Prefs().HasKey(Key(release)));
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(ClientUpdateTest, TheInstallerAsksForThePermissionFirstThenOpensThePackage) {
  const Release release = PublishApk(kPackage, 42);
  // SDK 26 without the permission to install packages, the state in which the settings screen has
  // to come first.
  StartClient(Profile(41, 26, false));
  const int64_t job = Fetch(release);
  ASSERT_GT(job, 0);
  Platform::Activity& activity = AndroidPatchDownload::Activity();

  // Opens the settings screen for this app and stops there. The job is left as it is, so the
  // player can press the button again after allowing installs.
  EXPECT_EQ(AndroidClientUpdate::OpenInstaller(job), kAllowInstalls);
  ASSERT_EQ(activity.StartedIntents().size(), 1u);
  EXPECT_EQ(activity.StartedIntents()[0],
            (Intent{std::string(Intent::kActionManageUnknownAppSources), "package:ro.tamsko.kelvox", "", 0}));

  // The same call with the same job now goes on to the package, as the permission is checked again
  // on each attempt.
  activity.Packages().SetCanRequestPackageInstalls(true);
  EXPECT_EQ(AndroidClientUpdate::OpenInstaller(job), kConfirmInAndroid);
  ASSERT_EQ(activity.StartedIntents().size(), 2u);
  const Intent& view = activity.StartedIntents()[1];
  EXPECT_EQ(view.action, Intent::kActionView);
  EXPECT_EQ(view.data, *Downloads()->UriForDownloadedFile(job));
  EXPECT_EQ(view.type, AndroidClientUpdate::ApkMime);
  // The installer is a different app and could not read the download's URI without this grant.
  EXPECT_EQ(view.flags, Intent::kFlagGrantReadUriPermission);
}

TEST_F(ClientUpdateTest, BelowSdk26TheInstallerOpensWithoutThePermissionScreen) {
  const Release release = PublishApk(kPackage, 42);
  // The permission per app begins with SDK 26. On 25 the false in the profile has to be ignored,
  // and the one intent started is the package itself.
  StartClient(Profile(41, 25, false));
  const int64_t job = Fetch(release);
  ASSERT_GT(job, 0);
  EXPECT_EQ(AndroidClientUpdate::OpenInstaller(job), kConfirmInAndroid);
  ASSERT_EQ(AndroidPatchDownload::Activity().StartedIntents().size(), 1u);
  EXPECT_EQ(AndroidPatchDownload::Activity().StartedIntents()[0].action, Intent::kActionView);
}

TEST_F(ClientUpdateTest, TheInstallerAnswersWithATextWhenThereIsNoFileOrNoActivity) {
  StartClient(Profile(41, 34, true));
  // No job 99 was ever made, so there is no file to open. The player gets a text and no intent is
  // started.
  EXPECT_EQ(AndroidClientUpdate::OpenInstaller(99), kFileUnavailable);
  EXPECT_TRUE(AndroidPatchDownload::Activity().StartedIntents().empty());

  // The same call without an activity fails in the bridge instead. That error is logged and turned
  // into a text, and does not reach the caller.
  Get<Platform::AndroidBridge>().SetActivityAttached(false);
  EXPECT_EQ(AndroidClientUpdate::OpenInstaller(99), kInstallerFailed);
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH APK installer: AndroidBridge"));
}

TEST_F(ClientUpdateTest, WithoutAnActivityFetchCannotStartAndIsReadyWithNothing) {
  const Release release = PublishApk(kPackage, 42);
  StartClient(Profile(41));
  // Detached only after the client has started, so it is the start of the download that fails. The
  // callback still comes, with 0, so a waiting screen is not left hanging, and the server sees no
  // request.
  Get<Platform::AndroidBridge>().SetActivityAttached(false);
  EXPECT_EQ(Fetch(release), 0);
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH Android download could not start: AndroidBridge"));
  EXPECT_EQ(Requests(release), 0u);
}

}  // namespace
}  // namespace Kelvox::Network
