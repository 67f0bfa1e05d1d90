#include "platform/text/Cp1250.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/core/Error.h"
#include "platform/core/SecretBytes.h"
#include "platform/text/Utf8.h"

namespace Kelvox::Platform::Text {

namespace {

constexpr size_t kHighHalf = 0x80;

// Bytes 0x80..0xFF. The lower half is ASCII. 0x81, 0x83, 0x88, 0x90 and 0x98 are unassigned in the code page
// and pass through as the C1 controls of the same value, so that every byte decodes and encodes back.
constexpr std::array<char16_t, kHighHalf> kHighBytes{
    u'\u20AC', u'\u0081', u'\u201A', u'\u0083', u'\u201E', u'\u2026', u'\u2020', u'\u2021',  // 80
    u'\u0088', u'\u2030', u'\u0160', u'\u2039', u'\u015A', u'\u0164', u'\u017D', u'\u0179',  // 88
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',  // 90
    u'\u0098', u'\u2122', u'\u0161', u'\u203A', u'\u015B', u'\u0165', u'\u017E', u'\u017A',  // 98
    u'\u00A0', u'\u02C7', u'\u02D8', u'\u0141', u'\u00A4', u'\u0104', u'\u00A6', u'\u00A7',  // A0
    u'\u00A8', u'\u00A9', u'\u015E', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u017B',  // A8
    u'\u00B0', u'\u00B1', u'\u02DB', u'\u0142', u'\u00B4', u'\u00B5', u'\u00B6', u'\u00B7',  // B0
    u'\u00B8', u'\u0105', u'\u015F', u'\u00BB', u'\u013D', u'\u02DD', u'\u013E', u'\u017C',  // B8
    u'\u0154', u'\u00C1', u'\u00C2', u'\u0102', u'\u00C4', u'\u0139', u'\u0106', u'\u00C7',  // C0
    u'\u010C', u'\u00C9', u'\u0118', u'\u00CB', u'\u011A', u'\u00CD', u'\u00CE', u'\u010E',  // C8
    u'\u0110', u'\u0143', u'\u0147', u'\u00D3', u'\u00D4', u'\u0150', u'\u00D6', u'\u00D7',  // D0
    u'\u0158', u'\u016E', u'\u00DA', u'\u0170', u'\u00DC', u'\u00DD', u'\u0162', u'\u00DF',  // D8
    u'\u0155', u'\u00E1', u'\u00E2', u'\u0103', u'\u00E4', u'\u013A', u'\u0107', u'\u00E7',  // E0
    u'\u010D', u'\u00E9', u'\u0119', u'\u00EB', u'\u011B', u'\u00ED', u'\u00EE', u'\u010F',  // E8
    u'\u0111', u'\u0144', u'\u0148', u'\u00F3', u'\u00F4', u'\u0151', u'\u00F6', u'\u00F7',  // F0
    u'\u0159', u'\u016F', u'\u00FA', u'\u0171', u'\u00FC', u'\u00FD', u'\u0163', u'\u02D9',  // F8
};

struct Folding {
  char32_t from = 0;
  char32_t to = 0;
};

// Romanian text is typed with the comma-below letters; the code page only has their cedilla look-alikes.
constexpr std::array<Folding, 4> kFoldings{{
    {U'\u0218', U'\u015E'},  // Ș → Ş
    {U'\u0219', U'\u015F'},  // ș → ş
    {U'\u021A', U'\u0162'},  // Ț → Ţ
    {U'\u021B', U'\u0163'},  // ț → ţ
}};

constexpr char32_t kFirstSupplementary = 0x10000;
constexpr uint8_t kUnmapped = '?';
// One past the highest code point the code page holds (U+2122, the trade mark sign).
constexpr char32_t kEncodableEnd = 0x2123;

// kHighBytes inverted and indexed by code point, with the foldings applied; 0 marks a character the code page
// lacks. Chat is encoded character by character, so this is a single load rather than a search.
constexpr std::array<uint8_t, kEncodableEnd> kEncode = [] {
  std::array<uint8_t, kEncodableEnd> encode{};
  for (size_t i = 0; i < kHighHalf; ++i) encode[kHighBytes[i]] = static_cast<uint8_t>(kHighHalf + i);
  for (const Folding& folding : kFoldings) encode[folding.from] = encode[folding.to];
  return encode;
}();

std::optional<uint8_t> ByteFor(char32_t codePoint) {
  if (codePoint < kHighHalf) return static_cast<uint8_t>(codePoint);
  if (codePoint >= kEncodableEnd || kEncode[codePoint] == 0) return std::nullopt;
  return kEncode[codePoint];
}

// Hands an encoded chunk to `out`. When a fixed writer has no room for all of it, the bytes go one by one, so
// the writer is filled to its end before the overflow is raised, exactly as when every byte is written alone.
void Flush(std::span<const uint8_t> bytes, ByteWriter& out) {
  try {
    out.Raw(bytes);
  } catch (const Error&) {
    for (const uint8_t byte : bytes) out.U8(byte);
    throw;
  }
}

}  // namespace

std::string DecodeCp1250(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const uint8_t byte : bytes) {
    if (byte < kHighHalf) {
      out += static_cast<char>(byte);
    } else {
      AppendUtf8(kHighBytes[byte - kHighHalf], out);
    }
  }
  return out;
}

void EncodeCp1250FoldedInto(std::string_view utf8, ByteWriter& out) {
  // Encoded in chunks on the stack: one write into `out` per chunk rather than per byte. The text may be a
  // password command, so the chunk is wiped when it goes out of scope.
  constexpr size_t kChunk = 128;
  std::array<uint8_t, kChunk + 1> chunk;
  const WipeGuard wipe(chunk);
  size_t used = 0;
  for (size_t offset = 0; offset < utf8.size();) {
    if (used >= kChunk) {
      Flush(std::span(chunk).first(used), out);
      used = 0;
    }
    const auto lead = static_cast<uint8_t>(utf8[offset]);
    if (lead < kHighHalf) {
      chunk[used++] = lead;
      ++offset;
      continue;
    }
    const CodePointStep step = NextCodePoint(utf8, offset);
    offset += step.length;
    if (!step.valid) {
      chunk[used++] = kUnmapped;
      continue;
    }
    if (const std::optional<uint8_t> byte = ByteFor(step.codePoint)) {
      chunk[used++] = *byte;
      continue;
    }
    // One "?" per UTF-16 unit keeps the encoded length equal to the client's character count.
    chunk[used++] = kUnmapped;
    if (step.codePoint >= kFirstSupplementary) chunk[used++] = kUnmapped;
  }
  Flush(std::span(chunk).first(used), out);
}

std::vector<uint8_t> EncodeCp1250Folded(std::string_view utf8) {
  ByteWriter writer;
  EncodeCp1250FoldedInto(utf8, writer);
  return writer.Take();
}

}  // namespace Kelvox::Platform::Text
