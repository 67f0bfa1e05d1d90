/*
 * Runs the Android bridge without a device. A platform argument switches it on, and an
 * AndroidProfile supplies what the package manager and activity report. Calls go from the bridge
 * to its current activity and from there to packages, intents and downloads, so with no activity
 * attached they fail with ErrorKind::AndroidBridge. The archive tests need no runtime; they write
 * package files to a temporary folder and read their headers back.
 */
#include "platform/android/AndroidBridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "patchserver/LoopbackPatchServer.h"
#include "platform/android/HeadlessDownloadManager.h"
#include "platform/android/PackageArchive.h"
#include "platform/core/Error.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

class AndroidBridgeTest : public RuntimeFixture {
 protected:
  // Replaces the arguments as a whole, so a test that needs more must append to the result. The
  // profile reads as package name, version code 41, SDK level 26 and no permission to install
  // packages.
  RuntimeOptions AndroidOptions() {
    RuntimeOptions options = Options();
    options.arguments = {"-kelvo-platform=android"};
    options.android = AndroidProfile{"ro.example.client", 41, 26, false};
    return options;
  }

  // Passes only when the call throws an Error of the bridge kind. Any other exception type is not
  // caught here and ends the test as a failure.
  static void ExpectBridgeError(const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::AndroidBridge);
    }
  }
};

TEST_F(AndroidBridgeTest, OffAndroidEveryBridgeCallFails) {
  Start();
  auto& bridge = Get<AndroidBridge>();
  EXPECT_FALSE(bridge.Available());
  ExpectBridgeError([&] { bridge.CurrentActivity(); });
  ExpectBridgeError([&] { bridge.Downloads(); });
}

TEST_F(AndroidBridgeTest, ThePackageManagerAnswersWithTheProfileOfTheRuntimeOptions) {
  Start(AndroidOptions());
  Activity& activity = Get<AndroidBridge>().CurrentActivity();
  EXPECT_EQ(activity.SdkLevel(), 26);
  EXPECT_EQ(activity.PackageName(), "ro.example.client");
  PackageManager& packages = activity.Packages();
  const PackageInfo info = packages.GetPackageInfo("ro.example.client", 0);
  EXPECT_EQ(info.packageName, "ro.example.client");
  EXPECT_EQ(info.versionCode, 41);
  EXPECT_EQ(info.longVersionCode, 41);
  // The profile's own package is the one known here; another name is an error and not an empty
  // result.
  ExpectBridgeError([&] { packages.GetPackageInfo("ro.example.other", 0); });
  EXPECT_FALSE(packages.CanRequestPackageInstalls());
  packages.SetCanRequestPackageInstalls(true);
  // Looks the manager up again from the bridge, which shows that the setting was not made on a
  // temporary copy.
  EXPECT_TRUE(Get<AndroidBridge>().CurrentActivity().Packages().CanRequestPackageInstalls());
}

TEST_F(AndroidBridgeTest, IntentsAndMovesToTheBackAreRecordedInOrder) {
  Start(AndroidOptions());
  Activity& activity = Get<AndroidBridge>().CurrentActivity();
  Intent settings{std::string(Intent::kActionManageUnknownAppSources), "package:ro.example.client", "", 0};
  Intent view{std::string(Intent::kActionView)};
  view.SetDataAndType("content://downloads/my_downloads/3", "application/vnd.android.package-archive");
  view.AddFlags(Intent::kFlagGrantReadUriPermission);
  activity.StartActivity(settings);
  activity.StartActivity(view);
  activity.MoveTaskToBack(true);
  // Must stop the test on a mismatch, since the next lines index both intents.
  ASSERT_EQ(activity.StartedIntents().size(), 2u);
  EXPECT_EQ(activity.StartedIntents()[0], settings);
  // The single flag added above has the value 1.
  EXPECT_EQ(activity.StartedIntents()[1].flags, 1);
  EXPECT_EQ(activity.StartedIntents()[1].type, "application/vnd.android.package-archive");
  EXPECT_EQ(activity.MovedTaskToBack(), std::vector<bool>{true});
}

TEST_F(AndroidBridgeTest, WithoutAnActivityTheBridgeFails) {
  Start(AndroidOptions());
  auto& bridge = Get<AndroidBridge>();
  // Detaching the activity fails both calls even though the platform is Android, and attaching it
  // again is enough to recover.
  bridge.SetActivityAttached(false);
  ExpectBridgeError([&] { bridge.CurrentActivity(); });
  ExpectBridgeError([&] { bridge.Downloads(); });
  bridge.SetActivityAttached(true);
  EXPECT_NO_THROW(bridge.CurrentActivity());
}

TEST_F(AndroidBridgeTest, TheDownloadServiceWritesBelowTheDataFolderAndOutlivesTheRuntime) {
  PatchServer::LoopbackPatchServer server;
  server.Put("public/a.pack", std::string(5000, 'p'));
  RuntimeOptions options = AndroidOptions();
  // Appended, not assigned, so that the argument selecting the Android platform is kept along with
  // those for the server.
  const std::vector<std::string> trust = server.ClientArguments();
  options.arguments.insert(options.arguments.end(), trust.begin(), trust.end());
  Start(options);
  DownloadRequest request;
  request.url = server.Url("public/a.pack");
  request.destinationSubPath = "tamsko-patch/a.pack.part";
  const int64_t id = Get<AndroidBridge>().CurrentActivity().Downloads().Enqueue(request);
  // Drops the runtime right after queueing, whether or not the download has finished. Just the id
  // is carried over, so the next runtime has to find the row again from what is stored in the data
  // folder.
  runtime_.reset();

  Start(options);
  // WaitUntil and TableFile are reached through the concrete type. A cast to a reference throws
  // std::bad_cast if the service is of another type.
  auto& downloads = dynamic_cast<HeadlessDownloadManager&>(Get<AndroidBridge>().CurrentActivity().Downloads());
  // The row is tested before its status is read, because the predicate may be called without one.
  // The wait gives up after 20 seconds.
  ASSERT_TRUE(downloads.WaitUntil(
      id, [](const auto& row) { return row && row->status == DownloadStatus::kSuccessful; }, std::chrono::seconds(20)));
  EXPECT_EQ(std::filesystem::file_size(Options().dataFolder / "tamsko-patch/a.pack.part"), 5000u);
  EXPECT_EQ(downloads.TableFile(), Options().dataFolder / "android-system" / "downloads.json");
  // The runtime belongs to the fixture and would otherwise outlive the local server, so it is shut
  // down while the server still exists.
  runtime_.reset();
}

TEST(PackageArchiveTest, ReadsIdentityOnlyFromOurHeader) {
  Kelvox::Testing::TemporaryFolder folder;
  const PackageManager packages(AndroidProfile{});
  const std::vector<uint8_t> payload(3000, 0x5a);
  const auto file = folder.Path() / "package.apk";
  PackageArchive::Write(file, "ro.example.client", 42, payload);
  const auto info = packages.GetPackageArchiveInfo(file, 0);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->packageName, "ro.example.client");
  EXPECT_EQ(info->versionCode, 42);
  EXPECT_EQ(info->longVersionCode, 42);
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The 8 bytes are the four-letter mark and the four-byte length of the JSON. The JSON follows,
  // and then the payload, unchanged, up to the end of the file.
  ASSERT_GT(bytes.size(), payload.size() + 8);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KVPK");
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), bytes.end() - static_cast<std::ptrdiff_t>(payload.size())));

  // The version is 3 * 2^32 + 7. versionCode keeps only the low 32 bits, which are 7, while
  // longVersionCode keeps the whole number.
  PackageArchive::Write(file, "ro.example.client", (int64_t{3} << 32) + 7, payload);
  EXPECT_EQ(packages.GetPackageArchiveInfo(file, 0)->versionCode, 7);
  EXPECT_EQ(packages.GetPackageArchiveInfo(file, 0)->longVersionCode, (int64_t{3} << 32) + 7);
}

TEST(PackageArchiveTest, AnythingButAWellFormedHeaderHasNoPackageInfo) {
  Kelvox::Testing::TemporaryFolder folder;
  const PackageManager packages(AndroidProfile{});
  // Builds a file with a correct mark and length around the given JSON, so that the JSON alone
  // decides the result. The length is written low byte first: 35 becomes 23 00 00 00 in hex.
  const auto header = [](std::string_view json) {
    std::string bytes = "KVPK";
    const auto length = static_cast<uint32_t>(json.size());
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((length >> shift) & 0xff));
    return bytes + std::string(json) + "payload";
  };
  // The cut to 20 bytes leaves 12 of the 35 JSON bytes that the header promises. Two rows give
  // their size of 10 explicitly: one holds NULs that would end the literal early, and the other
  // claims 2147483647 bytes of JSON where two follow. The last version, 2^64 - 1, is too large for
  // int64_t.
  const std::string cases[] = {
      "",
      "PK\x03\x04 a zip archive",
      "KVP",
      header(R"({"packageName":"a","versionCode":1})").substr(0, 20),
      std::string("KVPK\0\0\0\0{}", 10),
      std::string("KVPK\xff\xff\xff\x7f{}", 10),
      header("not json"),
      header(R"(["packageName","a"])"),
      header(R"({"versionCode":1})"),
      header(R"({"packageName":"","versionCode":1})"),
      header(R"({"packageName":"a","versionCode":-1})"),
      header(R"({"packageName":"a","versionCode":"1"})"),
      header(R"({"packageName":"a","versionCode":1.5})"),
      header(R"({"packageName":"a","versionCode":18446744073709551615})"),
  };
  for (const std::string& bytes : cases) {
    const auto file = folder.Path() / "package.apk";
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // they are read. Truncating removes what the previous case left.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(packages.GetPackageArchiveInfo(file, 0), std::nullopt) << bytes;
  }
  // A missing file and a folder also give an empty result and not an exception.
  EXPECT_EQ(packages.GetPackageArchiveInfo(folder.Path() / "missing.apk", 0), std::nullopt);
  EXPECT_EQ(packages.GetPackageArchiveInfo(folder.Path(), 0), std::nullopt);
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
