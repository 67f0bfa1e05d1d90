#include "ClientOptions.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace Kelvox::Client {

namespace {

constexpr int HighestPort = 65535;
constexpr int HighestRace = 65535;

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

bool ParseNumber(std::string_view text, int lowest, int highest, int& number) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < lowest || value > highest) return false;
  number = value;
  return true;
}

}  // namespace

bool ParseClientOptions(int argc, char** argv, ClientOptions& options) {
  if (const char* host = std::getenv("KELVO_SERVER_HOST"); host != nullptr && !IsBlank(host)) options.host = host;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string_view value = hasValue ? argv[i + 1] : "";
    bool understood = hasValue;
    if (argument == "--host") {
      options.host = value;
    } else if (argument == "--auth-port") {
      understood = understood && ParseNumber(value, 1, HighestPort, options.authPort);
    } else if (argument == "--port") {
      understood = understood && ParseNumber(value, 1, HighestPort, options.gamePort);
    } else if (argument == "--login") {
      options.login = value;
    } else if (argument == "--character") {
      options.character = value;
    } else if (argument == "--race") {
      understood = understood && ParseNumber(value, 0, HighestRace, options.race);
    } else {
      understood = false;
    }
    if (!understood) {
      std::fprintf(stderr,
                   "usage: kelvox-client [--host HOST] [--auth-port N] [--port N] [--login NAME] [--character NAME] "
                   "[--race N]\n(the password comes from KELVOX_PASSWORD)\n");
      return false;
    }
  }
  return true;
}

}  // namespace Kelvox::Client
