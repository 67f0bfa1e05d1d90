#include "platform/text/Base64.h"

#include <algorithm>
#include <array>

#include "platform/core/Error.h"

namespace Kelvox::Platform::Text {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPadding = '=';
constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";
constexpr size_t kQuartet = 4;
constexpr size_t kTriplet = 3;
constexpr size_t kMaxPadding = 2;
constexpr size_t kSextetBits = 6;
constexpr size_t kByteBits = 8;

// What a text character is to the decoder: a sextet value 0..63, or one of these.
constexpr int8_t kInvalid = -1;
constexpr int8_t kPad = -2;
constexpr int8_t kSkip = -3;

constexpr std::array<int8_t, 256> kSextets = [] {
  std::array<int8_t, 256> sextets{};
  sextets.fill(kInvalid);
  for (size_t i = 0; i < kAlphabet.size(); ++i) sextets[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  for (const char c : kWhiteSpace) sextets[static_cast<uint8_t>(c)] = kSkip;
  sextets[static_cast<uint8_t>(kPadding)] = kPad;
  return sextets;
}();

// The bits of the last sextet that padding leaves unused, by number of "=": they must be zero in canonical text.
constexpr std::array<uint8_t, kMaxPadding + 1> kUnusedBits{0x00, 0x03, 0x0F};

[[noreturn]] void ThrowInvalid() { throw Error(ErrorKind::InvalidData, "Invalid Base64 text."); }

int8_t SextetOf(char c) { return kSextets[static_cast<uint8_t>(c)]; }

// Checks the whole text and returns how many bytes it decodes to, so the output can be allocated exactly once.
size_t DecodedSize(std::string_view text) {
  size_t symbols = 0;
  size_t padding = 0;
  int8_t lastSextet = 0;
  for (const char c : text) {
    const int8_t sextet = SextetOf(c);
    if (sextet == kSkip) continue;
    if (sextet == kInvalid) ThrowInvalid();
    if (sextet == kPad) {
      if (++padding > kMaxPadding) ThrowInvalid();
    } else {
      if (padding > 0) ThrowInvalid();
      lastSextet = sextet;
    }
    ++symbols;
  }
  if (symbols % kQuartet != 0) ThrowInvalid();
  if ((static_cast<uint8_t>(lastSextet) & kUnusedBits[padding]) != 0) ThrowInvalid();
  return symbols / kQuartet * kTriplet - padding;
}

// Decodes text that DecodedSize accepted into exactly DecodedSize(text) bytes.
void DecodeInto(std::string_view text, std::span<uint8_t> out) {
  uint32_t bits = 0;
  size_t pending = 0;
  size_t written = 0;
  for (const char c : text) {
    const int8_t sextet = SextetOf(c);
    if (sextet < 0) continue;
    bits = (bits << kSextetBits) | static_cast<uint32_t>(sextet);
    pending += kSextetBits;
    if (pending < kByteBits || written == out.size()) continue;
    pending -= kByteBits;
    out[written++] = static_cast<uint8_t>(bits >> pending);
    bits &= (1U << pending) - 1;
  }
  // The accumulator held key bytes too.
  SecureWipe(std::span(reinterpret_cast<uint8_t*>(&bits), sizeof bits));
}

}  // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + kTriplet - 1) / kTriplet * kQuartet);
  for (size_t i = 0; i < bytes.size(); i += kTriplet) {
    const size_t count = std::min(kTriplet, bytes.size() - i);
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (count > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (count > 2) group |= bytes[i + 2];
    out += kAlphabet[(group >> 18) & 0x3F];
    out += kAlphabet[(group >> 12) & 0x3F];
    out += count > 1 ? kAlphabet[(group >> 6) & 0x3F] : kPadding;
    out += count > 2 ? kAlphabet[group & 0x3F] : kPadding;
  }
  return out;
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
  std::vector<uint8_t> out(DecodedSize(text));
  DecodeInto(text, out);
  return out;
}

SecretBytes Base64DecodeSecret(std::string_view text) {
  SecretBytes out(DecodedSize(text));
  DecodeInto(text, out.Data());
  return out;
}

}  // namespace Kelvox::Platform::Text
