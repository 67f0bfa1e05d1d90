#pragma once
// Checks an RSA signature with PKCS#1 v1.5 padding over the SHA-256 digest of some bytes, against a public key
// given as its big-endian modulus and exponent (the form the patch trust key ships in).

#include <cstdint>
#include <span>

namespace Kelvox::Platform {

// True only for a signature made with the matching private key over exactly these bytes. A key OpenSSL cannot use
// (an empty or zero modulus or exponent, an even or oversized modulus) verifies nothing, so it gives false too.
bool VerifyRsaPkcs1Sha256(std::span<const uint8_t> modulus, std::span<const uint8_t> exponent,
                          std::span<const uint8_t> data, std::span<const uint8_t> signature);

}  // namespace Kelvox::Platform
