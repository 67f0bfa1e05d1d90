#include "ClientOptions.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace Kelvox::Client {

namespace {

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

bool ParsePort(std::string_view text, int& port) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 65535) return false;
  port = value;
  return true;
}

}  // namespace

bool ParseClientOptions(int argc, char** argv, ClientOptions& options) {
  if (const char* host = std::getenv("KELVO_SERVER_HOST"); host != nullptr && !IsBlank(host)) options.host = host;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--host" && hasValue) {
      options.host = argv[++i];
    } else if (argument == "--port" && hasValue && ParsePort(argv[i + 1], options.gamePort)) {
      ++i;
    } else {
      std::fprintf(stderr, "usage: kelvox-client [--host HOST] [--port N]\n");
      return false;
    }
  }
  return true;
}

}  // namespace Kelvox::Client
