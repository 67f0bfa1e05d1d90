#pragma once
// Lengths in UTF-16 code units: the one "characters" count of the client (the server counts name and chat
// limits this way, so an emoji is two). An invalid UTF-8 byte counts as one unit.

#include <cstddef>
#include <string>
#include <string_view>

namespace Kelvox::Platform::Text {

size_t Utf16Units(std::string_view utf8);

// The longest prefix of whole characters that fits in `units` UTF-16 code units; never splits a character,
// so never half of a surrogate pair.
std::string TruncateUtf16(std::string_view utf8, size_t units);

}  // namespace Kelvox::Platform::Text
