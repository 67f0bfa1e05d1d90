/*
 * Lower-cases UTF-8 character by character with ICU's simple one-to-one mapping, independent of
 * locale and context; ASCII skips the table lookup.
 */
#include "platform/text/LowerCase.h"

#include <unicode/uchar.h>

#include <cstdint>

#include "platform/text/Utf8.h"

namespace Kelvox::Platform::Text {

std::string ToLowerInvariant(std::string_view utf8) {
  std::string out;
  // Only an estimate, since a mapping can lengthen the text: U+023A takes two bytes, its lower
  // case U+2C65 three.
  out.reserve(utf8.size());
  for (size_t offset = 0; offset < utf8.size();) {
    const auto byte = static_cast<uint8_t>(utf8[offset]);
    if (byte < 0x80) {
      out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : static_cast<char>(byte));
      ++offset;
      continue;
    }
    const CodePointStep step = NextCodePoint(utf8, offset);
    if (step.valid) {
      AppendUtf8(static_cast<char32_t>(u_tolower(static_cast<UChar32>(step.codePoint))), out);
    } else {
      // Malformed input is kept byte for byte.
      out.push_back(static_cast<char>(byte));
    }
    offset += step.length;
  }
  return out;
}

}  // namespace Kelvox::Platform::Text
