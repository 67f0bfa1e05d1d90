#pragma once
// The package manager stand-in (activity.getPackageManager()): the installed app's identity and version code
// and the install permission come from the Android profile; an archive's identity only from our package header.
// Nothing is ever installed.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/android/AndroidProfile.h"
#include "platform/android/PackageInfo.h"

namespace Kelvox::Platform {

class PackageManager {
 public:
  explicit PackageManager(AndroidProfile profile) : profile_(std::move(profile)) {}

  // Error(AndroidBridge) for any package but the app itself (Android's NameNotFoundException).
  PackageInfo GetPackageInfo(std::string_view packageName, int flags) const;
  // Nothing for a file that is missing or is not one of our packages.
  std::optional<PackageInfo> GetPackageArchiveInfo(const std::filesystem::path& file, int flags) const;
  bool CanRequestPackageInstalls() const { return profile_.canRequestPackageInstalls; }

  // Device side: the user grants or withdraws the install permission in the settings screen.
  void SetCanRequestPackageInstalls(bool allowed) { profile_.canRequestPackageInstalls = allowed; }
  const AndroidProfile& Profile() const { return profile_; }

 private:
  AndroidProfile profile_;
};

}  // namespace Kelvox::Platform
