#pragma once
// UTF-8 as RFC 3629 defines it: the strict check every received name and chat line passes, and the lenient
// one-character step that the other text codecs walk strings with.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Kelvox::Platform::Text {

// The bytes as a string when they are well-formed UTF-8; nullopt for overlongs, surrogates, code points above
// U+10FFFF, stray continuation bytes and truncated sequences.
std::optional<std::string> DecodeUtf8Strict(std::span<const uint8_t> bytes);
// The same check on text already held as a string.
bool IsWellFormedUtf8(std::string_view text);

// One character read at an offset: a well-formed sequence of `length` bytes, or a single invalid byte
// (valid == false, length == 1, codePoint holding the byte) so that walkers resynchronise on the next byte.
struct CodePointStep {
  char32_t codePoint = 0;
  size_t length = 0;
  bool valid = false;
};

// The character starting at `offset`, which must be below utf8.size().
CodePointStep NextCodePoint(std::string_view utf8, size_t offset);

// Appends the UTF-8 form of a scalar value (callers pass only values up to U+10FFFF outside the surrogates).
void AppendUtf8(char32_t codePoint, std::string& out);

}  // namespace Kelvox::Platform::Text
