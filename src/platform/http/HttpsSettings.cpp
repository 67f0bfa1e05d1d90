/*
 * Picks the two HTTPS options out of an argument list by their prefixes and passes over other
 * arguments without complaint.
 */
#include "platform/http/HttpsSettings.h"

#include <fmt/format.h>

#include <charconv>

#include "platform/core/Log.h"

namespace Kelvox::Platform {

namespace {

constexpr int kHighestPort = 65535;

int ParsePort(std::string_view text) {
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // from_chars stops at the first character that is no digit, so "8443x" leaves `end` short of the
  // text and is refused; so are an empty text, "+443", "0" and "70000".
  if (error != std::errc{} || end != text.data() + text.size() || port < 1 || port > kHighestPort) {
    Log::Warning(fmt::format("Ignoring the HTTPS port option \"{}\": not a port number.", text));
    return 0;
  }
  return port;
}

}  // namespace

HttpsSettings HttpsSettings::FromArguments(std::span<const std::string> arguments) {
  HttpsSettings settings;
  for (const std::string& argument : arguments) {
    const std::string_view option = argument;
    if (option.starts_with(kCaBundleOption)) settings.caBundle = std::string(option.substr(kCaBundleOption.size()));
    if (option.starts_with(kHttpsPortOption)) settings.httpsPort = ParsePort(option.substr(kHttpsPortOption.size()));
  }
  return settings;
}

}  // namespace Kelvox::Platform
