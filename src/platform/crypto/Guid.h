#pragma once
// Random (version 4) GUIDs written as 32 lower-case hexadecimal digits without separators, for one-time purchase
// nonces.

#include <string>

namespace Kelvox::Platform {

// 122 random bits from the secure generator; the version digit (index 12) is 4 and the variant digit (index 16)
// is one of 8, 9, a, b.
std::string NewGuidHex32();

}  // namespace Kelvox::Platform
