#include "ClientOptions.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace Kelvox::Client {

namespace {

constexpr std::string_view LanguageOption = "-kelvo-language=";
constexpr int LongestWaitSeconds = 3600;

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

bool ParseSeconds(std::string_view text, std::chrono::seconds& seconds) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > LongestWaitSeconds) return false;
  seconds = std::chrono::seconds(value);
  return true;
}

bool Understood(std::string_view argument, const char* value, ClientOptions& options) {
  if (argument.starts_with(LanguageOption)) {
    options.language = argument.substr(LanguageOption.size());
    return !options.language.empty();
  }
  if (value == nullptr) return false;
  if (argument == "--login") {
    options.login = value;
    return true;
  }
  if (argument == "--wait-seconds") return ParseSeconds(value, options.waitLimit);
  return false;
}

}  // namespace

bool ParseClientOptions(int argc, char** argv, ClientOptions& options) {
  if (const char* host = std::getenv("KELVO_SERVER_HOST"); host != nullptr && !IsBlank(host)) options.host = host;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool takesValue = !argument.starts_with(LanguageOption);
    const char* value = takesValue && i + 1 < argc ? argv[i + 1] : nullptr;
    if (!Understood(argument, value, options)) {
      std::fprintf(stderr,
                   "usage: kelvox-client [--login NAME] [-kelvo-language=CODE] [--wait-seconds N]\n"
                   "(the server is KELVO_SERVER_HOST or 127.0.0.1; the password comes from KELVOX_PASSWORD)\n");
      return false;
    }
    if (takesValue) ++i;
  }
  return true;
}

}  // namespace Kelvox::Client
