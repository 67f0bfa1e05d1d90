#include "platform/text/IgnoreCase.h"

#include <unicode/uchar.h>

#include <cstdint>

#include "platform/text/Utf8.h"

namespace Kelvox::Platform::Text {

namespace {

constexpr uint8_t kFirstNonAscii = 0x80;
// Invalid bytes are mapped past the last code point, so they never equal a character.
constexpr char32_t kInvalidByteBase = 0x110000;
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;

struct Folded {
  char32_t value = 0;
  size_t length = 0;
};

// The upper-case form of the character at `offset`; ASCII without a call into the case tables.
Folded FoldAt(std::string_view text, size_t offset) {
  const auto byte = static_cast<uint8_t>(text[offset]);
  if (byte < kFirstNonAscii) {
    const char32_t ascii = byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
    return {ascii, 1};
  }
  const CodePointStep step = NextCodePoint(text, offset);
  if (!step.valid) return {kInvalidByteBase + byte, 1};
  return {static_cast<char32_t>(u_toupper(static_cast<UChar32>(step.codePoint))), step.length};
}

}  // namespace

bool EqualsIgnoreCaseOrdinal(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const Folded left = FoldAt(a, i);
    const Folded right = FoldAt(b, j);
    if (left.value != right.value) return false;
    i += left.length;
    j += right.length;
  }
  return i == a.size() && j == b.size();
}

size_t HashIgnoreCaseOrdinal(std::string_view text) {
  uint64_t hash = kFnvOffset;
  for (size_t offset = 0; offset < text.size();) {
    const Folded folded = FoldAt(text, offset);
    hash = (hash ^ folded.value) * kFnvPrime;
    offset += folded.length;
  }
  return static_cast<size_t>(hash);
}

}  // namespace Kelvox::Platform::Text
