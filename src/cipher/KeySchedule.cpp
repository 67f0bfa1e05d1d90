/*
 * Expands an agreed secret into one buffer and hands out keys and IVs as views into it. Derive has
 * to succeed before the views are of use; until then, and after a failure, they show zeros. The
 * views borrow the buffer, so they must not outlive the schedule, and another Derive changes what
 * they show.
 */
#include "cipher/KeySchedule.h"

#include <algorithm>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/params.h>

#include "cipher/OpenSslPointers.h"

namespace Kelvox::Cipher {

KeySchedule::~KeySchedule() { OPENSSL_cleanse(material_.data(), material_.size()); }

// Offset 0 gives the key in bytes 0 to 31 and the IV in 32 to 47; offset 48 gives 48 to 79 and 80
// to 95.
DirectionKey KeySchedule::Direction(size_t offset) const {
  const std::span<const uint8_t> material(material_);
  return {.key = material.subspan(offset).first<DirectionKey::kKeyBytes>(),
          .iv = material.subspan(offset + DirectionKey::kKeyBytes).first<DirectionKey::kIvBytes>()};
}

bool KeySchedule::Derive(std::span<const uint8_t, kSecretBytes> secret,
                         std::span<const uint8_t, kValueBytes> clientValue,
                         std::span<const uint8_t, kValueBytes> serverValue) {
  // Wiping first means that each early return below leaves zeros instead of an earlier exchange's
  // keys.
  OPENSSL_cleanse(material_.data(), material_.size());
  const KdfPtr kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
  if (!kdf) return false;
  const KdfContextPtr context(EVP_KDF_CTX_new(kdf.get()));
  if (!context) return false;

  // The order is client then server whichever side runs this; swapping them on one side would give
  // the two ends different keys.
  std::array<uint8_t, kInfoLabel.size() + 2 * kValueBytes> info{};
  auto next = std::copy(kInfoLabel.begin(), kInfoLabel.end(), info.begin());
  next = std::copy(clientValue.begin(), clientValue.end(), next);
  std::copy(serverValue.begin(), serverValue.end(), next);

  // OSSL_PARAM takes mutable pointers, though HKDF only reads these buffers.
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<uint8_t*>(secret.data()), secret.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
      OSSL_PARAM_construct_end()};
  if (EVP_KDF_derive(context.get(), material_.data(), material_.size(), params) <= 0) {
    // A failed derivation may have written part of its output.
    OPENSSL_cleanse(material_.data(), material_.size());
    return false;
  }
  return true;
}

}  // namespace Kelvox::Cipher
