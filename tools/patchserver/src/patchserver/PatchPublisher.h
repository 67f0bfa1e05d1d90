#pragma once
// Publishes a content folder for the patch server: its "core", "world" and "premium" subfolders become asset
// packs named by their SHA-256 (the premium pack encrypted: a random 16-byte IV, then AES-256-CBC with PKCS#7
// padding), an optional client package is copied in under its hash, and the manifest is signed.
//
// The output folder: manifest.json; public/<sha256>.pack (core, world) and public/<sha256>.apk; premium/
// <sha256>.pack; private/<sha256>.key (mode 0600, the premium pack's 32-byte key). A missing "premium" folder
// publishes an empty premium pack.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "patchserver/PatchManifest.h"
#include "patchserver/SigningKey.h"

namespace Kelvox::PatchServer {

struct PublishOptions {
  // Default: one more than the manifest already in the output folder, or 1.
  std::optional<int64_t> revision{};
  int32_t minClient = PatchManifest::kClientLevel;
  // Empty: no client package.
  std::filesystem::path apk{};
  // Default: the version code in the package's own header.
  std::optional<int32_t> apkVersionCode{};
};

struct PublishResult {
  PatchManifest manifest{};
  std::filesystem::path manifestFile{};
  std::filesystem::path premiumKeyFile{};
};

class PatchPublisher {
 public:
  static constexpr std::string_view kCore = "core";
  static constexpr std::string_view kWorld = "world";
  static constexpr std::string_view kPremium = "premium";
  static constexpr std::string_view kPrivate = "private";
  static constexpr std::string_view kPackExtension = ".pack";
  static constexpr std::string_view kKeyExtension = ".key";

  // std::runtime_error or Platform::Error naming what could not be packed, read or written.
  static PublishResult Publish(const std::filesystem::path& content, const std::filesystem::path& out,
                               const SigningKey& key, const PublishOptions& options = {});
  // Encrypts a plain pack with a new random key and IV into out/premium/<sha256>.pack and keeps the key in
  // out/private/<sha256>.key; the record's sizes are those the manifest names.
  static PackRecord PublishPremium(const std::filesystem::path& plainPack, const std::filesystem::path& out);
};

}  // namespace Kelvox::PatchServer
