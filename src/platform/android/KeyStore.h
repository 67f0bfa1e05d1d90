#pragma once
// The Android keystore as the headless profile offers it: AES-256 keys made from the secure random generator and
// kept under an alias in one private file (mode 0600, in a folder of mode 0700) below the data folder, so a new
// runtime on the same folder is the same device after a restart. Key bytes never leave this class: callers seal
// and open through it, and sealing picks the nonce. Anyone who can read that file can open what was sealed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/core/SecretBytes.h"
#include "platform/crypto/AesGcm.h"

namespace Kelvox::Platform {

class KeyStore {
 public:
  static constexpr std::string_view kFileName = "keystore.bin";
  static constexpr std::string_view kBadSuffix = ".bad";
  static constexpr size_t kKeySize = 32;
  static constexpr size_t kMaxAliasBytes = 255;
  static constexpr size_t kMaxEntries = 256;
  // The magic, the count and kMaxEntries of the longest entries; a larger file cannot be read (Error(Io)).
  static constexpr size_t kMaxFileBytes = 8 + 2 + kMaxEntries * (1 + kMaxAliasBytes + kKeySize);

  explicit KeyStore(std::filesystem::path file) : file_(std::move(file)) {}

  // Every call reads the file again, as the platform's store is loaded for each use. A file that cannot be read
  // is Error(Io); one whose contents are malformed is set aside as ".bad" (with a warning) and the store is
  // empty. An alias that is empty or longer than kMaxAliasBytes is Error(Argument).
  bool ContainsAlias(std::string_view alias);
  // A new random key under the alias, replacing any key it had, as the platform's key generator does.
  // Error(Io) when the file cannot be written; the previous file then stays whole.
  void CreateAesGcmKey(std::string_view alias);
  // AES-256-GCM with a fresh random nonce. No key under the alias → Error(Crypto).
  GcmSealed Seal(std::string_view alias, std::span<const uint8_t> plain, std::span<const uint8_t> aad);
  // No key under the alias, another key, other associated data or any changed byte → Error(Crypto).
  SecretBytes Open(std::string_view alias, const GcmSealed& sealed, std::span<const uint8_t> aad);

  const std::filesystem::path& File() const { return file_; }

 private:
  // Checks the alias; the first call also deletes what a crashed save left beside the file.
  void Prepare(std::string_view alias);
  // The alias's key, or empty bytes when it has none.
  SecretBytes KeyOf(std::string_view alias);
  std::filesystem::path file_;
  bool cleaned_ = false;
};

}  // namespace Kelvox::Platform
