/*
 * Answers package queries: the only installed package is the profile's own, matched by its exact
 * name, and a file's identity is left to PackageArchive.
 */
#include "platform/android/PackageManager.h"

#include <fmt/format.h>

#include "platform/android/PackageArchive.h"
#include "platform/assets/AssetNames.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform {

PackageInfo PackageManager::GetPackageInfo(std::string_view packageName, int /*flags*/) const {
  if (packageName != profile_.packageName) {
    throw Error(ErrorKind::AndroidBridge,
                fmt::format("Package \"{}\" is not installed.", AssetNames::Printable(packageName)));
  }
  // A version code of 4294967303 shows as 7 in the int field and stays whole in the long one.
  return PackageInfo::Of(profile_.packageName, profile_.installedVersionCode);
}

std::optional<PackageInfo> PackageManager::GetPackageArchiveInfo(const std::filesystem::path& file,
                                                                 int /*flags*/) const {
  return PackageArchive::Read(file);
}

}  // namespace Kelvox::Platform
