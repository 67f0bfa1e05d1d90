#pragma once
// The properties the text fuzzer holds the text codecs to, one input at a time. The fuzzer aborts on a broken
// one; the corpus replay test runs the same checks over the saved corpus on every build.

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "platform/text/Base64.h"
#include "platform/text/Cp1250.h"
#include "platform/text/Utf16.h"
#include "platform/text/Utf8.h"
#include "platform/text/WhiteSpace.h"
#include "platform/text/WireText.h"

namespace Kelvox::Fuzz {

namespace Text = Platform::Text;

inline bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) { return std::ranges::equal(a, b); }

// ICU's reading of the same bytes: the UTF-16 length when well-formed, nullopt otherwise. ICU and RFC 3629
// agree on what is well-formed (both reject overlongs, surrogates and values above U+10FFFF, and both accept
// noncharacters such as U+FFFE), so any disagreement is ours.
inline std::optional<size_t> IcuUtf16Length(std::span<const uint8_t> data) {
  std::vector<UChar> units(data.size() + 1);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, reinterpret_cast<const char*>(data.data()),
                static_cast<int32_t>(data.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  return static_cast<size_t>(length);
}

inline Failure CheckUtf8AgainstIcu(std::span<const uint8_t> data) {
  const std::optional<std::string> ours = Text::DecodeUtf8Strict(data);
  const std::optional<size_t> icu = IcuUtf16Length(data);
  if (ours.has_value() != icu.has_value()) {
    return ours ? "DecodeUtf8Strict accepts bytes ICU rejects" : "DecodeUtf8Strict rejects bytes ICU accepts";
  }
  if (!ours) return std::nullopt;
  if (!SameBytes(AsBytes(*ours), data)) return "DecodeUtf8Strict changed well-formed bytes";
  if (Text::Utf16Units(*ours) != *icu) return "Utf16Units differs from ICU's UTF-16 length";
  const std::string_view text = AsText(data);
  for (int32_t icuOffset = 0, ourOffset = 0; icuOffset < static_cast<int32_t>(data.size());) {
    UChar32 icuCodePoint = 0;
    U8_NEXT(data.data(), icuOffset, static_cast<int32_t>(data.size()), icuCodePoint);
    const Text::CodePointStep step = Text::NextCodePoint(text, static_cast<size_t>(ourOffset));
    if (!step.valid || static_cast<UChar32>(step.codePoint) != icuCodePoint) return "NextCodePoint differs from ICU";
    ourOffset += static_cast<int32_t>(step.length);
    if (ourOffset != icuOffset) return "NextCodePoint length differs from ICU";
  }
  return std::nullopt;
}

inline Failure CheckIsBlankAgainstIcu(std::span<const uint8_t> data) {
  bool blank = true;
  for (int32_t offset = 0; blank && offset < static_cast<int32_t>(data.size());) {
    UChar32 codePoint = 0;
    U8_NEXT(data.data(), offset, static_cast<int32_t>(data.size()), codePoint);
    blank = codePoint >= 0 && u_isUWhiteSpace(codePoint);
  }
  if (Text::IsBlank(AsText(data)) != blank) return "IsBlank differs from ICU's White_Space";
  return std::nullopt;
}

// Code page 1250 decoding is one-to-one onto code points that never fold (the fold sources U+0218..U+021B
// are not in the page), so encoding must give back every input byte exactly.
inline Failure CheckCp1250RoundTrip(std::span<const uint8_t> data) {
  const std::string decoded = Text::DecodeCp1250(data);
  if (!Text::DecodeUtf8Strict(AsBytes(decoded))) return "DecodeCp1250 produced ill-formed UTF-8";
  if (!SameBytes(Text::EncodeCp1250Folded(decoded), data)) return "code page 1250 decode then encode changed bytes";
  return std::nullopt;
}

// Every character, mapped or not, and every invalid byte encodes to as many bytes as it has UTF-16 units.
inline Failure CheckCp1250EncodeLength(std::span<const uint8_t> data) {
  const std::string_view text = AsText(data);
  const std::vector<uint8_t> encoded = Text::EncodeCp1250Folded(text);
  if (encoded.size() != Text::Utf16Units(text)) return "EncodeCp1250Folded length differs from Utf16Units";
  std::vector<uint8_t> buffer(encoded.size());
  Platform::ByteWriter fixed(buffer);
  Text::EncodeCp1250FoldedInto(text, fixed);
  if (fixed.Size() != buffer.size() || buffer != encoded) return "EncodeCp1250FoldedInto differs from EncodeCp1250Folded";
  return std::nullopt;
}

inline Failure CheckTruncate(std::string_view text, size_t units) {
  const std::string cut = Text::TruncateUtf16(text, units);
  if (!text.starts_with(cut)) return "TruncateUtf16 is not a prefix";
  const size_t used = Text::Utf16Units(cut);
  if (used > units) return "TruncateUtf16 exceeds its limit";
  if (cut.size() == text.size()) return std::nullopt;
  // A cut inside a character turns its bytes into invalid ones, each counted alone.
  if (used + Text::Utf16Units(text.substr(cut.size())) != Text::Utf16Units(text)) return "TruncateUtf16 split a character";
  // The next character is one or two units; the cut is the longest only if it does not fit.
  const bool nextIsOneUnit = Text::TruncateUtf16(text, used + 1).size() > cut.size();
  if (nextIsOneUnit ? used != units : used + 2 <= units) return "TruncateUtf16 stopped early";
  if (Text::DecodeUtf8Strict(AsBytes(text)) && !Text::DecodeUtf8Strict(AsBytes(cut))) {
    return "TruncateUtf16 cut well-formed text inside a character";
  }
  return std::nullopt;
}

inline Failure CheckUtf16(std::span<const uint8_t> data) {
  const std::string_view text = AsText(data);
  const size_t total = Text::Utf16Units(text);
  if (Text::TruncateUtf16(text, total) != text) return "TruncateUtf16 to the full length lost text";
  for (const size_t units : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, total / 2, total > 0 ? total - 1 : 0}) {
    if (Failure failure = CheckTruncate(text, units)) return failure;
  }
  return std::nullopt;
}

inline Failure CheckWireText(std::span<const uint8_t> data) {
  const std::string decoded = Text::DecodeWireText(data);
  if (decoded.find('\0') != std::string::npos) return "DecodeWireText kept a NUL";
  if (!Text::DecodeUtf8Strict(AsBytes(decoded))) return "DecodeWireText produced ill-formed UTF-8";
  const auto nul = std::ranges::find(data, uint8_t{0});
  const std::span<const uint8_t> field = data.first(static_cast<size_t>(nul - data.begin()));
  if (Text::DecodeUtf8Strict(field) && !SameBytes(AsBytes(decoded), field)) return "DecodeWireText changed UTF-8 text";
  return std::nullopt;
}

inline Failure CheckBase64RoundTrip(std::span<const uint8_t> data) {
  const std::string encoded = Text::Base64Encode(data);
  if (encoded.size() != (data.size() + 2) / 3 * 4) return "Base64Encode has the wrong length";
  if (!SameBytes(Text::Base64Decode(encoded), data)) return "Base64 encode then decode changed bytes";
  if (!SameBytes(Text::Base64DecodeSecret(encoded).Data(), data)) return "Base64DecodeSecret differs after encode";
  return std::nullopt;
}

inline std::string WithoutAsciiWhiteSpace(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (std::string_view(" \t\n\r\f\v").find(c) == std::string_view::npos) kept += c;
  }
  return kept;
}

// Arbitrary text either is refused as InvalidData or is canonical Base64 once white space is dropped.
inline Failure CheckBase64Decode(std::span<const uint8_t> data) {
  const std::string_view text = AsText(data);
  std::optional<std::vector<uint8_t>> plain;
  bool secretAccepted = false;
  try {
    plain = Text::Base64Decode(text);
  } catch (const Platform::Error& error) {
    if (error.Kind() != Platform::ErrorKind::InvalidData) return "Base64Decode raised a kind other than InvalidData";
  }
  try {
    const Platform::SecretBytes secret = Text::Base64DecodeSecret(text);
    secretAccepted = true;
    if (plain && !SameBytes(secret.Data(), *plain)) return "Base64DecodeSecret and Base64Decode disagree";
  } catch (const Platform::Error& error) {
    if (error.Kind() != Platform::ErrorKind::InvalidData) return "Base64DecodeSecret raised a kind other than InvalidData";
  }
  if (secretAccepted != plain.has_value()) return "Base64DecodeSecret and Base64Decode disagree on validity";
  if (plain && Text::Base64Encode(*plain) != WithoutAsciiWhiteSpace(text)) return "accepted Base64 is not canonical";
  return std::nullopt;
}

// The first property the input breaks, described; nullopt when it keeps them all.
inline Failure CheckTextProperties(std::span<const uint8_t> data) {
  if (data.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
  using Check = Failure (*)(std::span<const uint8_t>);
  for (const Check check : {CheckUtf8AgainstIcu, CheckIsBlankAgainstIcu, CheckCp1250RoundTrip, CheckCp1250EncodeLength,
                            CheckUtf16, CheckWireText, CheckBase64RoundTrip, CheckBase64Decode}) {
    try {
      if (Failure failure = check(data)) return failure;
    } catch (const std::exception& error) {
      return std::string("unexpected exception: ") + error.what();
    }
  }
  return std::nullopt;
}

}  // namespace Kelvox::Fuzz
