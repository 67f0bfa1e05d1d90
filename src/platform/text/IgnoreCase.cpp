#include "platform/text/IgnoreCase.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/text/Utf8.h"

namespace Kelvox::Platform::Text {

namespace {

constexpr uint8_t kFirstNonAscii = 0x80;
// Invalid bytes are mapped past the last code point, so they never equal a character.
constexpr char32_t kInvalidByteBase = 0x110000;
// In the folded bytes a hash reads, an invalid byte is this marker and itself: no UTF-8 holds the marker.
constexpr uint8_t kInvalidMarker = 0xFF;
constexpr uint64_t kHashSeed = 0xcbf29ce484222325ULL;
constexpr uint64_t kHashPrime = 0x100000001b3ULL;
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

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

uint64_t Load8(std::string_view text, size_t offset) {
  uint64_t word = 0;
  std::memcpy(&word, text.data() + offset, 8);
  return word;
}

// Word loads below read the first byte into the lowest bits.
static_assert(std::endian::native == std::endian::little);

// Up to eight bytes from `offset` (little-endian, the missing ones zero). A short tail of a longer text is read
// as the last eight bytes and shifted, so no call copies a varying length.
inline uint64_t LoadUpTo8(std::string_view text, size_t offset, size_t count) {
  if (count == 8) return Load8(text, offset);
  if (text.size() >= 8) return Load8(text, text.size() - 8) >> (8 * (8 - count));
  uint64_t word = 0;
  for (size_t i = 0; i < count; ++i) word |= static_cast<uint64_t>(static_cast<uint8_t>(text[offset + i])) << (8 * i);
  return word;
}

// Eight ASCII bytes with their lower-case letters made upper case, all at once: a byte's high bit marks it as
// at least 'a' and as not beyond 'z', and the letters lose 0x20. No byte below 0x80 carries into the next.
uint64_t UpperAscii8(uint64_t word) {
  const uint64_t atLeastA = word + (0x80 - 'a') * kOnes;
  const uint64_t beyondZ = word + (0x80 - 'z' - 1) * kOnes;
  const uint64_t lower = atLeastA & ~beyondZ & kHighBits;
  return word - (lower >> 2);
}

// Hashes the folded form of a text as a stream of bytes (upper-case characters as UTF-8, invalid bytes marked),
// eight at a time, so runs of ASCII are folded and hashed a word at once wherever they start.
class FoldedHash {
 public:
  // Appends the `count` (1 to 8) low bytes of `word`, whose other bytes are zero.
  void Bytes(uint64_t word, unsigned count) {
    const unsigned shift = 8 * filled_;
    pending_ |= word << shift;
    filled_ += count;
    if (filled_ < 8) return;
    Mix(pending_);
    length_ += 8;
    filled_ -= 8;
    pending_ = shift == 0 ? 0 : word >> (64 - shift);
  }
  void CodePoint(char32_t value) {
    if (value < kFirstNonAscii) {
      Bytes(value, 1);
      return;
    }
    if (value >= kInvalidByteBase) {
      Bytes(kInvalidMarker | (static_cast<uint64_t>(value - kInvalidByteBase) << 8), 2);
      return;
    }
    if (value < 0x800) {
      Bytes(0xC0 | (value >> 6), 1);
    } else if (value < 0x10000) {
      Bytes(0xE0 | (value >> 12), 1);
      Bytes(0x80 | ((value >> 6) & 0x3F), 1);
    } else {
      Bytes(0xF0 | (value >> 18), 1);
      Bytes(0x80 | ((value >> 12) & 0x3F), 1);
      Bytes(0x80 | ((value >> 6) & 0x3F), 1);
    }
    Bytes(0x80 | (value & 0x3F), 1);
  }
  size_t Finish() { return FinishWith(pending_, length_ + filled_); }
  // A whole word while nothing is pending.
  void Whole(uint64_t word) {
    Mix(word);
    length_ += 8;
  }
  // The pending bytes given directly, with the stream's total length.
  size_t FinishWith(uint64_t pending, size_t length) {
    Mix(pending ^ (static_cast<uint64_t>(length) << 56));
    return static_cast<size_t>(hash_ ^ (hash_ >> 29));
  }

 private:
  void Mix(uint64_t word) {
    hash_ = (hash_ ^ word) * kHashPrime;
    hash_ ^= hash_ >> 32;
  }

  uint64_t hash_ = kHashSeed;
  uint64_t pending_ = 0;
  unsigned filled_ = 0;
  size_t length_ = 0;
};

}  // namespace

bool EqualsIgnoreCaseOrdinal(std::string_view a, std::string_view b) {
  size_t i = 0;
  if (a.size() == b.size()) {
    const size_t size = a.size();
    for (; i + 8 <= size; i += 8) {
      const uint64_t left = Load8(a, i);
      const uint64_t right = Load8(b, i);
      if (((left | right) & kHighBits) != 0) break;
      if (left != right && UpperAscii8(left) != UpperAscii8(right)) return false;
    }
    if (i == size) return true;
    if (i + 8 > size) {
      // The tail, read with the ASCII bytes before it that already compared equal.
      const size_t count = size - i;
      const uint64_t left = LoadUpTo8(a, i, count);
      const uint64_t right = LoadUpTo8(b, i, count);
      if (((left | right) & kHighBits) == 0) return left == right || UpperAscii8(left) == UpperAscii8(right);
    }
  }
  size_t j = i;
  while (i < a.size() && j < b.size()) {
    const Folded left = FoldAt(a, i);
    const Folded right = FoldAt(b, j);
    if (left.value != right.value) return false;
    i += left.length;
    j += right.length;
  }
  return i == a.size() && j == b.size();
}

namespace {

// Whether `part` matches `text` from `offset` on, character by character.
bool MatchesAt(std::string_view text, size_t offset, std::string_view part) {
  size_t j = 0;
  while (j < part.size()) {
    if (offset >= text.size()) return false;
    const Folded left = FoldAt(text, offset);
    const Folded right = FoldAt(part, j);
    if (left.value != right.value) return false;
    offset += left.length;
    j += right.length;
  }
  return true;
}

}  // namespace

bool ContainsIgnoreCaseOrdinal(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  for (size_t offset = 0; offset < text.size(); offset += FoldAt(text, offset).length) {
    if (MatchesAt(text, offset, part)) return true;
  }
  return false;
}

size_t HashIgnoreCaseOrdinal(std::string_view text) {
  // All-ASCII texts, nearly every key, take the same words the stream below would, without its bookkeeping.
  FoldedHash hash;
  size_t offset = 0;
  for (; offset < text.size(); offset += 8) {
    const size_t count = std::min<size_t>(8, text.size() - offset);
    const uint64_t word = LoadUpTo8(text, offset, count);
    if ((word & kHighBits) != 0) break;
    if (count < 8) return hash.FinishWith(UpperAscii8(word), text.size());
    hash.Whole(UpperAscii8(word));
  }
  if (offset >= text.size()) return hash.FinishWith(0, text.size());
  while (offset < text.size()) {
    const size_t count = std::min<size_t>(8, text.size() - offset);
    const uint64_t word = LoadUpTo8(text, offset, count);
    if ((word & kHighBits) == 0) {
      hash.Bytes(UpperAscii8(word), static_cast<unsigned>(count));
      offset += count;
      continue;
    }
    const Folded folded = FoldAt(text, offset);
    hash.CodePoint(folded.value);
    offset += folded.length;
  }
  return hash.Finish();
}

}  // namespace Kelvox::Platform::Text
