/*
 * Turns 16 secure random bytes into a version 4 GUID by overwriting its version and variant bits.
 */
#include "platform/crypto/Guid.h"

#include <array>
#include <cstdint>

#include "platform/crypto/Sha256.h"
#include "platform/crypto/SecureRandom.h"

namespace Kelvox::Platform {

namespace {

constexpr size_t kVersionByte = 6;
constexpr uint8_t kVersion4 = 0x40;
constexpr size_t kVariantByte = 8;
constexpr uint8_t kVariantRfc4122 = 0x80;

}  // namespace

std::string NewGuidHex32() {
  std::array<uint8_t, 16> bytes{};
  SecureRandom::Fill(bytes);
  bytes[kVersionByte] = static_cast<uint8_t>((bytes[kVersionByte] & 0x0F) | kVersion4);
  // The mask keeps the low six bits, so 0xF3 becomes 0xB3.
  bytes[kVariantByte] = static_cast<uint8_t>((bytes[kVariantByte] & 0x3F) | kVariantRfc4122);
  return HexLower(bytes);
}

}  // namespace Kelvox::Platform
