#pragma once
// Checks an RSA signature with PKCS#1 v1.5 padding over the SHA-256 digest of some bytes, against a public key
// given as its big-endian modulus and exponent (the form the patch trust key ships in).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

struct evp_pkey_st;

namespace Kelvox::Platform {

// True only for a signature made with the matching private key over exactly these bytes. A key OpenSSL cannot use
// (an empty or zero modulus or exponent, an even or oversized modulus) verifies nothing, so it gives false too.
bool VerifyRsaPkcs1Sha256(std::span<const uint8_t> modulus, std::span<const uint8_t> exponent,
                          std::span<const uint8_t> data, std::span<const uint8_t> signature);

// The same key built once for many checks: building an RSA key costs OpenSSL more than checking a signature with
// it, so a key that verifies often (the patch trust key) is kept.
class RsaPublicKey {
 public:
  // Nothing for a key OpenSSL cannot use, as above.
  static std::optional<RsaPublicKey> From(std::span<const uint8_t> modulus, std::span<const uint8_t> exponent);

  bool VerifyPkcs1Sha256(std::span<const uint8_t> data, std::span<const uint8_t> signature) const;

 private:
  struct Free {
    void operator()(evp_pkey_st* key) const;
  };
  explicit RsaPublicKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  std::shared_ptr<evp_pkey_st> key_;
};

}  // namespace Kelvox::Platform
