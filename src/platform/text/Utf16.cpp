/*
 * Walks the text one NextCodePoint step at a time and charges two units to characters from U+10000
 * up and one to everything else, both for counting and for cutting.
 */
#include "platform/text/Utf16.h"

#include "platform/text/Utf8.h"

namespace Kelvox::Platform::Text {

namespace {

constexpr char32_t kFirstSupplementary = 0x10000;

size_t UnitsOf(const CodePointStep& step) { return step.valid && step.codePoint >= kFirstSupplementary ? 2 : 1; }

}  // namespace

size_t Utf16Units(std::string_view utf8) {
  size_t units = 0;
  for (size_t offset = 0; offset < utf8.size();) {
    const CodePointStep step = NextCodePoint(utf8, offset);
    units += UnitsOf(step);
    offset += step.length;
  }
  return units;
}

std::string TruncateUtf16(std::string_view utf8, size_t units) {
  size_t used = 0;
  size_t offset = 0;
  while (offset < utf8.size()) {
    const CodePointStep step = NextCodePoint(utf8, offset);
    const size_t needed = UnitsOf(step);
    // used never exceeds units, so the subtraction cannot wrap. With 3 units, "a", an emoji and
    // "b" are cut after the emoji (1 + 2).
    if (needed > units - used) break;
    used += needed;
    offset += step.length;
  }
  return std::string(utf8.substr(0, offset));
}

}  // namespace Kelvox::Platform::Text
