#pragma once
// How our HTTPS connections are made: which certificate authorities are trusted, and which port an https URL that
// names none connects to. Read once from the platform options "-kelvo-ca-bundle=" and "-kelvo-https-port=".

#include <filesystem>
#include <span>
#include <string>

namespace Kelvox::Platform {

struct HttpsSettings {
  static constexpr std::string_view kCaBundleOption = "-kelvo-ca-bundle=";
  static constexpr std::string_view kHttpsPortOption = "-kelvo-https-port=";

  // Empty: the system store. Once set, only this file is trusted; if it cannot be read, every request fails.
  std::filesystem::path caBundle{};
  // 0: the scheme's port. Otherwise https URLs that name no port connect here; the URL, the Host header and the
  // certificate's name check stay those of the URL.
  int httpsPort = 0;

  // The last occurrence of each option wins; a port that is not a number from 1 to 65535 is ignored with a warning.
  static HttpsSettings FromArguments(std::span<const std::string> arguments);
};

}  // namespace Kelvox::Platform
