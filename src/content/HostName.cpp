#include "content/HostName.h"

#include <algorithm>
#include <charconv>

namespace Kelvox::Network {

namespace {

constexpr size_t kIpv4Parts = 4;
constexpr int kIpv4PartMax = 255;
constexpr size_t kIpv4PartDigits = 3;
constexpr int kIpv6Groups = 8;
// An embedded IPv4 address stands for the last two groups.
constexpr int kIpv4Groups = 2;
constexpr size_t kIpv6GroupDigits = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLabelCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '-'; }

bool IsIpv4Part(std::string_view part) {
  if (part.empty() || part.size() > kIpv4PartDigits || !std::ranges::all_of(part, IsDigit)) return false;
  if (part.size() > 1 && part.front() == '0') return false;
  int value = 0;
  std::from_chars(part.data(), part.data() + part.size(), value);
  return value <= kIpv4PartMax;
}

bool IsIpv6Group(std::string_view group) {
  return !group.empty() && group.size() <= kIpv6GroupDigits && std::ranges::all_of(group, IsHexDigit);
}

bool IsLabel(std::string_view label) {
  return !label.empty() && label.size() <= HostName::MaxLabelLength && label.front() != '-' && label.back() != '-' &&
         std::ranges::all_of(label, IsLabelCharacter);
}

// A label that URL parsers and resolvers read as a number, making the name an IPv4 address: decimal digits, or
// "0x" and hex digits (libcurl connects "0x9" to 0.0.0.9).
bool IsNumberLabel(std::string_view label) {
  if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
    return std::ranges::all_of(label.substr(2), IsHexDigit);
  }
  return std::ranges::all_of(label, IsDigit);
}

// Labels of letters, digits and inner hyphens. A name whose last label is a number would be read as an address,
// so it counts only when it is a proper IPv4 address (checked elsewhere).
bool IsDnsName(std::string_view host) {
  if (host.empty() || host.size() > HostName::MaxNameLength) return false;
  std::string_view rest = host;
  std::string_view label;
  for (;;) {
    const size_t dot = rest.find('.');
    label = rest.substr(0, dot);
    if (!IsLabel(label)) return false;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return !IsNumberLabel(label);
}

std::string_view WithoutBrackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

}  // namespace

bool HostName::IsIpv4(std::string_view host) {
  size_t parts = 0;
  for (std::string_view rest = host;; ++parts) {
    const size_t dot = rest.find('.');
    if (!IsIpv4Part(rest.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return parts + 1 == kIpv4Parts;
    rest.remove_prefix(dot + 1);
  }
}

bool HostName::IsIpv6(std::string_view host) {
  if (host.empty() || (host.front() == ':' && !host.starts_with("::"))) return false;
  int groups = 0;
  bool compressed = false;
  size_t at = 0;
  if (host.starts_with("::")) {
    compressed = true;
    at = 2;
    if (at == host.size()) return true;
  }
  for (;;) {
    const size_t colon = host.find(':', at);
    const std::string_view part = host.substr(at, colon == std::string_view::npos ? colon : colon - at);
    if (colon == std::string_view::npos && part.find('.') != std::string_view::npos) {
      if (!IsIpv4(part)) return false;
      groups += kIpv4Groups;
      break;
    }
    if (!IsIpv6Group(part)) return false;
    ++groups;
    if (colon == std::string_view::npos) break;
    at = colon + 1;
    if (at == host.size()) return false;  // a single trailing colon
    if (host[at] == ':') {
      if (compressed) return false;
      compressed = true;
      if (++at == host.size()) break;
    }
  }
  return compressed ? groups < kIpv6Groups : groups == kIpv6Groups;
}

bool HostName::Valid(std::string_view host) {
  const std::string_view bare = WithoutBrackets(host);
  if (bare.size() != host.size()) return IsIpv6(bare);
  return IsIpv4(host) || IsIpv6(host) || IsDnsName(host);
}

std::string HostName::Normalized(std::string_view host) {
  std::string normal(WithoutBrackets(host));
  std::ranges::transform(normal, normal.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return normal;
}

std::string HostName::ForUri(std::string_view host) {
  std::string normal = Normalized(host);
  return IsIpv6(normal) ? "[" + normal + "]" : normal;
}

}  // namespace Kelvox::Network
