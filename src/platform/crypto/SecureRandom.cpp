/*
 * Fills the caller's buffer from OpenSSL's RAND_bytes, piece by piece, and throws as soon as one
 * piece fails.
 */
#include "platform/crypto/SecureRandom.h"

#include <climits>
#include <openssl/rand.h>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

void SecureRandom::Fill(std::span<uint8_t> out) {
  while (!out.empty()) {
    // RAND_bytes takes an int length, so a larger span needs several calls.
    const size_t chunk = out.size() < static_cast<size_t>(INT_MAX) ? out.size() : static_cast<size_t>(INT_MAX);
    if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) {
      throw Error(ErrorKind::Io, "The secure random generator failed.");
    }
    out = out.subspan(chunk);
  }
}

}  // namespace Kelvox::Platform
