/*
 * Finds and trims white space by stepping through whole characters and testing each against a
 * short table of ranges. The trims return views into the caller's text, so nothing is copied and a
 * result lives no longer than that text.
 */
#include "platform/text/WhiteSpace.h"

#include <algorithm>
#include <array>

#include "platform/text/Utf8.h"

namespace Kelvox::Platform::Text {

namespace {

struct Range {
  char32_t first = 0;
  char32_t last = 0;
};

// Every code point with the Unicode White_Space property (stable since Unicode 6.3).
constexpr std::array<Range, 10> kWhiteSpace{{
    {0x0009, 0x000D},
    {0x0020, 0x0020},
    {0x0085, 0x0085},
    {0x00A0, 0x00A0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
}};

bool IsWhiteSpace(char32_t codePoint) {
  return std::ranges::any_of(kWhiteSpace, [&](const Range& range) {
    return codePoint >= range.first && codePoint <= range.last;
  });
}

}  // namespace

bool IsBlank(std::string_view utf8) {
  for (size_t offset = 0; offset < utf8.size();) {
    const CodePointStep step = NextCodePoint(utf8, offset);
    if (!step.valid || !IsWhiteSpace(step.codePoint)) return false;
    offset += step.length;
  }
  return true;
}

std::string_view TrimEndWhiteSpace(std::string_view utf8) {
  size_t end = 0;
  for (size_t offset = 0; offset < utf8.size();) {
    const CodePointStep step = NextCodePoint(utf8, offset);
    offset += step.length;
    // end follows the last character that must stay, so white space between words survives: for "a
    // b  " it becomes 1, then 3, and stays there.
    if (!step.valid || !IsWhiteSpace(step.codePoint)) end = offset;
  }
  return utf8.substr(0, end);
}

// In an all-blank text begin runs up to the end, and the result is an empty view.
std::string_view TrimWhiteSpace(std::string_view utf8) {
  size_t begin = 0;
  while (begin < utf8.size()) {
    const CodePointStep step = NextCodePoint(utf8, begin);
    if (!step.valid || !IsWhiteSpace(step.codePoint)) break;
    begin += step.length;
  }
  return TrimEndWhiteSpace(utf8.substr(begin));
}

}  // namespace Kelvox::Platform::Text
