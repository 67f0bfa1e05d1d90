#pragma once
// Our stand-in for an Android package file: "KVPK", a little-endian uint32 length, that many bytes of UTF-8 JSON
// {"packageName": text, "versionCode": integer}, then the package's payload. The package manager stand-in reads
// an archive's identity only from this header.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/android/PackageInfo.h"

namespace Kelvox::Platform {

class PackageArchive {
 public:
  static constexpr std::string_view kMagic = "KVPK";
  static constexpr uint32_t kMaxHeaderBytes = 64 * 1024;

  // Nothing unless the file starts with a well-formed header: a non-empty packageName and a versionCode from 0
  // to 2^63 - 1.
  static std::optional<PackageInfo> Read(const std::filesystem::path& file);
  static std::vector<uint8_t> Make(std::string_view packageName, int64_t versionCode, std::span<const uint8_t> payload);
  // Error(Io) when the file cannot be written.
  static void Write(const std::filesystem::path& file, std::string_view packageName, int64_t versionCode,
                    std::span<const uint8_t> payload);
};

}  // namespace Kelvox::Platform
