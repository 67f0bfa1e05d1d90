#pragma once
// The one rule for a patch or game host that a player typed or the preferences hold: a DNS name, an IPv4 address
// or an IPv6 literal (brackets optional), and nothing else, so no user information, port, path, query or blank
// can reach an address formed from it.

#include <string>
#include <string_view>

namespace Kelvox::Network {

class HostName {
 public:
  static constexpr size_t MaxNameLength = 253;
  static constexpr size_t MaxLabelLength = 63;

  HostName() = delete;

  static bool Valid(std::string_view host);
  // Four decimal parts from 0 to 255, without leading zeros.
  static bool IsIpv4(std::string_view host);
  // Eight groups of up to four hex digits, "::" once at most, optionally ending in an IPv4 address; no zone.
  static bool IsIpv6(std::string_view host);

  // How hosts compare and name per-host keys: brackets stripped, ASCII letters in lower case.
  static std::string Normalized(std::string_view host);
  // A valid host as an https URI writes it: an IPv6 literal in brackets, letters in lower case.
  static std::string ForUri(std::string_view host);
};

}  // namespace Kelvox::Network
