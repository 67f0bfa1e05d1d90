/*
 * Turns hexadecimal literals and plain text into the byte vectors that the crypto tests compare
 * and feed in.
 */
#pragma once
// Byte helpers for the crypto tests: published vectors are written in hexadecimal.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvox::Platform::TestBytes {

// Takes lower-case digits only and throws on any other character it reads, including spaces and
// upper-case letters.
inline std::vector<uint8_t> FromHex(std::string_view hex) {
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::invalid_argument("not a hex digit");
  };
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    // The first digit is the high half: "6b" gives 6 << 4 | 11, which is 107.
    bytes.push_back(static_cast<uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  }
  return bytes;
}

inline std::vector<uint8_t> FromText(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace Kelvox::Platform::TestBytes
