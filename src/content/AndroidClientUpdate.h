#pragma once
// A mandatory newer client on Android: the manifest's client package record, whether this app must update,
// the download and check of the package (its hash on a worker, then that it is a newer build of this very app),
// and the hand-over to Android's package installer. Also the installed version code. Static, main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "content/PatchCallbacks.h"
#include "platform/android/PackageInfo.h"
#include "platform/scene/Routine.h"

namespace Kelvox::Network {

class AndroidClientUpdate {
 public:
  static constexpr std::string_view PendingApk = "Tamsko.ClientApk.Pending";
  static constexpr std::string_view ApkMime = "application/vnd.android.package-archive";
  static constexpr std::string_view ApkExtension = ".apk";
  static constexpr int32_t MaxVersionCode = 2100000000;
  static constexpr int64_t MaxBytes = 536870912;
  // From this SDK level on, installing packages needs the user's permission first.
  static constexpr int InstallPermissionSdk = 26;
  // From this SDK level on, the version code is read as a long.
  static constexpr int LongVersionSdk = 28;

  // The manifest's "apk" record.
  struct Release {
    int32_t versionCode = 0;
    std::string sha256{};
    int64_t bytes = 0;
    bool operator==(const Release&) const = default;
  };

  // The download job id of a verified package, or 0.
  using Ready = std::function<void(int64_t jobId)>;

  AndroidClientUpdate() = delete;

  // 1 ≤ versionCode ≤ MaxVersionCode, 1 ≤ bytes ≤ MaxBytes and a well-formed hash.
  static bool Valid(const Release& release);
  // The installed app's version code, read once through the bridge. Error(Overflow) from 2^31 on; bridge errors
  // reach the caller.
  static int32_t InstalledVersion();
  // False without a release and off Android; else whether the installed version code is lower.
  static bool Required(const std::optional<Release>& release);
  // Downloads the package to the cache as sha256 + ".apk" and checks it; ready(job id) when it is this app at
  // exactly the release's version code, else the package is removed and ready(0). Ready is called once.
  static Platform::Routine Fetch(std::string patchAddress, Release release, PatchCallbacks::Report report,
                                 PatchCallbacks::Background background, Ready ready, PatchCallbacks::Progress progress);
  // Opens the install permission screen when it is needed, else the installer for the job's file; returns the
  // status text to show. Never throws.
  static std::string OpenInstaller(int64_t jobId);
  // Removes the pending package (its job, key and file) unless it is `keep`; a stored name that is not a hash +
  // ".apk" is left alone. Bridge and file errors end it with a warning and leave the preference for next time.
  static void CleanPending(std::optional<std::string_view> keep);
  // Whether the package file is this app, at exactly `versionCode`; false on any bridge error.
  static bool MatchesInstalledPackage(const std::filesystem::path& package, int32_t versionCode);
  static int Sdk();
  static int64_t Version(const Platform::PackageInfo& info);

  // Tests only: forget the cached installed version code.
  static void ResetForTests();
};

}  // namespace Kelvox::Network
