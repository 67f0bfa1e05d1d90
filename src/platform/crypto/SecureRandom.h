#pragma once
// Cryptographically secure random bytes from OpenSSL. A failure of the generator is Error(Io), never a fallback.

#include <cstdint>
#include <span>

namespace Kelvox::Platform {

struct SecureRandom {
  static void Fill(std::span<uint8_t> out);
};

}  // namespace Kelvox::Platform
