#pragma once
// Base64 with the standard alphabet and "=" padding (RFC 4648), for keys and tickets in configuration and
// protocol text. Decoding skips ASCII white space and accepts only the canonical form otherwise.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/SecretBytes.h"

namespace Kelvox::Platform::Text {

std::string Base64Encode(std::span<const uint8_t> bytes);

// Raises Error(InvalidData, "Invalid Base64 text.") for a character outside the alphabet, a length that is not
// whole quartets, misplaced or excess padding, data after padding, or non-zero bits under the padding.
std::vector<uint8_t> Base64Decode(std::string_view text);
// The same, decoded straight into wiped memory: no plain copy of the bytes is left behind.
SecretBytes Base64DecodeSecret(std::string_view text);

}  // namespace Kelvox::Platform::Text
