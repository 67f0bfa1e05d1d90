#pragma once
// android.content.pm.PackageInfo, the fields the client reads.

#include <cstdint>
#include <string>

namespace Kelvox::Platform {

struct PackageInfo {
  std::string packageName{};
  // The deprecated int field: the low 32 bits of the long version code.
  int32_t versionCode = 0;
  // getLongVersionCode() (SDK 28 and later).
  int64_t longVersionCode = 0;

  bool operator==(const PackageInfo&) const = default;

  static PackageInfo Of(std::string name, int64_t longVersionCode) {
    return PackageInfo{std::move(name), static_cast<int32_t>(static_cast<uint32_t>(longVersionCode)), longVersionCode};
  }
};

}  // namespace Kelvox::Platform
