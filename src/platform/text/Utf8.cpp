/*
 * Checks, reads and writes UTF-8 around one table of lead-byte rules. SequenceLength applies a
 * rule to the bytes at hand. The strict check refuses the whole text at the first 0 it returns,
 * while NextCodePoint turns that 0 into a one-byte invalid step, so both agree on what is
 * well-formed. AppendUtf8 is the way back and does no checking of its own.
 */
#include "platform/text/Utf8.h"

#include <array>
#include <cstring>

namespace Kelvox::Platform::Text {

namespace {

constexpr uint8_t kFirstNonAscii = 0x80;

// What a lead byte allows: the sequence length and the range of the second byte. The narrowed second-byte
// ranges are what exclude overlongs (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
struct LeadRule {
  uint8_t length = 0;
  uint8_t secondMin = 0x80;
  uint8_t secondMax = 0xBF;
};

// Entries that are not set keep length 0, which marks bytes that cannot start a character: 0x80 to
// 0xC1 and 0xF5 to 0xFF. The entry for ED must come after the loop from E1 to EF, which would
// otherwise overwrite its narrower range.
constexpr std::array<LeadRule, 256> kLeadRules = [] {
  std::array<LeadRule, 256> rules{};
  for (size_t b = 0x00; b < kFirstNonAscii; ++b) rules[b] = {1, 0x00, 0x00};
  for (size_t b = 0xC2; b <= 0xDF; ++b) rules[b] = {2, 0x80, 0xBF};
  for (size_t b = 0xE1; b <= 0xEF; ++b) rules[b] = {3, 0x80, 0xBF};
  rules[0xE0] = {3, 0xA0, 0xBF};
  rules[0xED] = {3, 0x80, 0x9F};
  for (size_t b = 0xF1; b <= 0xF3; ++b) rules[b] = {4, 0x80, 0xBF};
  rules[0xF0] = {4, 0x90, 0xBF};
  rules[0xF4] = {4, 0x80, 0x8F};
  return rules;
}();

// Indexed by sequence length: the bits of the lead byte that belong to the code point.
constexpr std::array<uint8_t, 5> kLeadPayloadMask{0x00, 0x7F, 0x1F, 0x0F, 0x07};
// The top bit of each of eight bytes. A word with none of them set is all ASCII, in either byte
// order.
constexpr uint64_t kHighBits = 0x8080808080808080ULL;
constexpr size_t kWord = sizeof(uint64_t);

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed multi-byte sequence at `p`, or 0 when it is not one.
size_t SequenceLength(const uint8_t* p, size_t remaining) {
  const LeadRule& rule = kLeadRules[p[0]];
  // The length is tested before p[1] is read, so a sequence cut off by the end of the text is
  // refused without reading past it.
  if (rule.length == 0 || rule.length > remaining) return 0;
  if (rule.length == 1) return 1;
  if (p[1] < rule.secondMin || p[1] > rule.secondMax) return 0;
  for (size_t i = 2; i < rule.length; ++i) {
    if (!IsContinuation(p[i])) return 0;
  }
  return rule.length;
}

bool WordIsAscii(const uint8_t* p) {
  uint64_t word = 0;
  // Copied because p need not be aligned for a 64-bit read.
  std::memcpy(&word, p, kWord);
  return (word & kHighBits) == 0;
}

bool IsWellFormed(std::span<const uint8_t> bytes) {
  const uint8_t* p = bytes.data();
  size_t remaining = bytes.size();
  while (remaining > 0) {
    // Names and chat are mostly ASCII: skip it two words at a time before looking at single bytes.
    while (remaining >= 2 * kWord && WordIsAscii(p) && WordIsAscii(p + kWord)) {
      p += 2 * kWord;
      remaining -= 2 * kWord;
    }
    // Takes the rest of the ASCII run byte by byte, so that p then stands on a non-ASCII byte or
    // at the end.
    while (remaining > 0 && p[0] < kFirstNonAscii) {
      ++p;
      --remaining;
    }
    if (remaining == 0) break;
    const size_t length = SequenceLength(p, remaining);
    if (length == 0) return false;
    p += length;
    remaining -= length;
  }
  return true;
}

}  // namespace

std::optional<std::string> DecodeUtf8Strict(std::span<const uint8_t> bytes) {
  if (!IsWellFormed(bytes)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool IsWellFormedUtf8(std::string_view text) {
  return IsWellFormed(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

CodePointStep NextCodePoint(std::string_view utf8, size_t offset) {
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data()) + offset;
  const size_t length = SequenceLength(p, utf8.size() - offset);
  if (length == 0) return {p[0], 1, false};
  char32_t codePoint = p[0] & kLeadPayloadMask[length];
  // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
  for (size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (p[i] & 0x3F);
  return {codePoint, length, true};
}

void AppendUtf8(char32_t codePoint, std::string& out) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    // U+0219 becomes C8 99: the upper bits 0x08 go into the lead byte, the lower six, 0x19, into
    // the second.
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace Kelvox::Platform::Text
