#pragma once
// AES-GCM authenticated encryption (AES-128, -192 or -256 by key size) with a fresh random 12-byte nonce per
// message and a 16-byte tag; associated data is authenticated but not stored. Opening checks the tag before a
// single decrypted byte is handed out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/SecretBytes.h"

namespace Kelvox::Platform {

struct GcmSealed {
  static constexpr size_t kNonceSize = 12;
  static constexpr size_t kTagSize = 16;

  std::array<uint8_t, kNonceSize> nonce{};
  std::vector<uint8_t> ciphertext{};
  std::array<uint8_t, kTagSize> tag{};

  // Nonce, ciphertext and tag in that order: the stored form of a protected password.
  std::vector<uint8_t> Join() const;
  // The inverse of Join; fewer bytes than a nonce and a tag → Error(Crypto).
  static GcmSealed Split(std::span<const uint8_t> bytes);
};

// A key of other than 16, 24 or 32 bytes → Error(Argument); a failure of the cipher → Error(Crypto).
GcmSealed AesGcmSeal(std::span<const uint8_t> key, std::span<const uint8_t> plain, std::span<const uint8_t> aad);
// A wrong key, other associated data or any changed byte fails the tag check → Error(Crypto).
SecretBytes AesGcmOpen(std::span<const uint8_t> key, const GcmSealed& sealed, std::span<const uint8_t> aad);

}  // namespace Kelvox::Platform
