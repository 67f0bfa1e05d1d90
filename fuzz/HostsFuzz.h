#pragma once
// What the hosts fuzzer checks on one input, shared with the corpus replay test. The input is one text, given to
// the host rule, the https URL reader, white space trimming and the asset name helpers:
// - a host the rule takes, written into "https://" + ForUri(host) + "/", is read back by the URL reader as that
//   host (an IPv6 literal as the same address: libcurl writes it in its shortest form);
// - the URL reader takes only absolute https URLs with a host, and keeps the text as given;
// - a trimmed text is the input less white space at either end (by ICU's White_Space), and has none left there;
// - a printable name is well-formed UTF-8 without control characters, and a name that already is stays as it is;
// - a file stem is the last segment of the path without its extension.

#include <arpa/inet.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "FuzzSupport.h"
#include "content/HostName.h"
#include "platform/assets/AssetNames.h"
#include "platform/core/Error.h"
#include "platform/http/HttpsUrl.h"
#include "platform/text/Utf8.h"
#include "platform/text/WhiteSpace.h"

namespace Kelvox::Fuzz {

using Network::HostName;

// The sixteen bytes of an IPv6 address, read by the C library; nullopt when it reads none.
inline std::optional<std::array<uint8_t, 16>> Ipv6Bytes(const std::string& text) {
  std::array<uint8_t, 16> address{};
  if (inet_pton(AF_INET6, text.c_str(), address.data()) != 1) return std::nullopt;
  return address;
}

inline Failure CheckHostInUrl(std::string_view host) {
  if (!HostName::Valid(host)) return std::nullopt;
  const std::string url = "https://" + HostName::ForUri(host) + "/";
  try {
    const Platform::HttpsUrl parsed = Platform::HttpsUrl::Parse(url);
    if (parsed.Text() != url || parsed.NamesPort()) return "the URL of a valid host reads with another text or a port";
    const std::string expected = HostName::Normalized(host);
    const std::string read = HostName::Normalized(parsed.Host());
    if (HostName::IsIpv6(expected)) {
      const auto want = Ipv6Bytes(expected);
      if (!want || Ipv6Bytes(read) != want) return "the URL of a valid IPv6 host reads as another address";
    } else if (read != expected) {
      return "the URL of a valid host reads another host";
    }
  } catch (const Platform::Error& error) {
    return std::string("the URL of a valid host is refused: ") + error.what();
  }
  return std::nullopt;
}

inline Failure CheckUrl(std::string_view text) {
  try {
    const Platform::HttpsUrl parsed = Platform::HttpsUrl::Parse(text);
    if (parsed.Text() != text) return "an accepted URL changed its text";
    if (parsed.Host().empty()) return "an accepted URL has no host";
    if (!Platform::AssetNames::EqualsIgnoreAsciiCase(text.substr(0, 8), "https://")) {
      return "a URL that does not start with https:// was accepted";
    }
  } catch (const Platform::Error& error) {
    if (error.Kind() != Platform::ErrorKind::Argument) return "the URL reader fails with a kind other than Argument";
  }
  return std::nullopt;
}

// Whether the text holds only White_Space code points, decoded by ICU.
inline bool IcuBlank(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (int32_t at = 0; at < static_cast<int32_t>(text.size());) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, static_cast<int32_t>(text.size()), c);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

// The first and the last code point of a non-empty text, decoded by ICU (negative for an ill-formed sequence).
inline std::pair<UChar32, UChar32> IcuEnds(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  UChar32 first = 0;
  UChar32 last = 0;
  for (int32_t at = 0; at < static_cast<int32_t>(text.size());) {
    const bool atStart = at == 0;
    U8_NEXT(bytes, at, static_cast<int32_t>(text.size()), last);
    if (atStart) first = last;
  }
  return {first, last};
}

// `part` must be a view into `whole` that leaves only White_Space before it (and after it, when `bothEnds`).
inline Failure CheckTrimmed(std::string_view whole, std::string_view part, bool bothEnds) {
  if (part.data() < whole.data() || part.data() + part.size() > whole.data() + whole.size()) {
    return "a trimmed text is not part of its input";
  }
  const auto begin = static_cast<size_t>(part.data() - whole.data());
  if (!bothEnds && begin != 0) return "trimming the end cut the start";
  if (!IcuBlank(whole.substr(0, begin)) || !IcuBlank(whole.substr(begin + part.size()))) {
    return "trimming cut more than white space";
  }
  if (part.empty()) return std::nullopt;
  const auto [first, last] = IcuEnds(part);
  if (last >= 0 && u_isUWhiteSpace(last)) return "a trimmed text still ends in white space";
  if (bothEnds && first >= 0 && u_isUWhiteSpace(first)) return "a trimmed text still starts with white space";
  return std::nullopt;
}

inline Failure CheckPrintable(std::string_view name) {
  const std::string shown = Platform::AssetNames::Printable(name);
  if (!Platform::Text::IsWellFormedUtf8(shown)) return "a printable name is ill-formed UTF-8";
  const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
  if (std::ranges::any_of(shown, control)) return "a printable name holds a control character";
  if (Platform::Text::IsWellFormedUtf8(name) && !std::ranges::any_of(name, control) && shown != name) {
    return "a name that was printable already changed";
  }
  return std::nullopt;
}

inline Failure CheckFileStem(std::string_view path) {
  const std::string_view stem = Platform::AssetNames::FileStem(path);
  const size_t slash = path.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (stem.data() != segment.data() || stem.size() > segment.size())
    return "a file stem is not the start of the last segment";
  if (stem.size() == segment.size()) {
    if (segment.rfind('.') != std::string_view::npos && segment.rfind('.') != 0) return "a stem kept its extension";
    return std::nullopt;
  }
  if (stem.empty() || segment[stem.size()] != '.' ||
      segment.substr(stem.size() + 1).find('.') != std::string_view::npos) {
    return "a stem cut more than the extension";
  }
  return std::nullopt;
}

inline Failure CheckHosts(std::span<const uint8_t> data) {
  const std::string text(AsText(data));
  try {
    for (const Failure& failure :
         {CheckHostInUrl(text), CheckUrl(text), CheckTrimmed(text, Platform::Text::TrimWhiteSpace(text), true),
          CheckTrimmed(text, Platform::Text::TrimEndWhiteSpace(text), false), CheckPrintable(text),
          CheckFileStem(text)}) {
      if (failure) return failure;
    }
  } catch (const std::exception& error) {
    return std::string("unexpected exception: ") + error.what();
  }
  return std::nullopt;
}

}  // namespace Kelvox::Fuzz
