/*
 * Fills ClientOptions from the environment and the command line, and rejects what it cannot read.
 * ParseClientOptions walks the arguments and decides which take a value, while Understood stores
 * each one and reports whether it was valid. Checks that depend on several options wait until the
 * loop ends, so the order of arguments does not matter to them. After a false return, options may
 * already hold the values read before the failure.
 */
#include "ClientOptions.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace Kelvox::Client {

namespace {

constexpr std::string_view LanguageOption = "-kelvo-language=";
constexpr std::string_view PlatformOptionPrefix = "-kelvo-";
constexpr int LongestWaitSeconds = 3600;
constexpr const char* AndroidDataBelowUserData = "kelvox/android";

// An empty text is blank too, since the search finds nothing in it either.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

bool ParseSeconds(std::string_view text, std::chrono::seconds& seconds) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number from 1 to 3600: "30" passes, while "30s", "+30", "0" and
  // "3601" fail. A number too large for int fails through the error code. On failure the caller's
  // seconds stay unchanged.
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > LongestWaitSeconds) return false;
  seconds = std::chrono::seconds(value);
  return true;
}

bool ParseFolder(std::string_view text, std::filesystem::path& folder) {
  folder = text;
  return !text.empty();
}

// A "-kelvo-" option stands alone; the others take the next argument.
bool Understood(std::string_view argument, const char* value, ClientOptions& options) {
  if (argument.starts_with(PlatformOptionPrefix)) {
    // The platform and language options are also kept here in their original form, besides setting
    // their own fields.
    options.platformArguments.emplace_back(argument);
    if (argument == ClientOptions::AndroidPlatform) options.android = true;
    if (!argument.starts_with(LanguageOption)) return true;
    options.language = argument.substr(LanguageOption.size());
    // "-kelvo-language=" without a code is refused.
    return !options.language.empty();
  }
  if (argument == ClientOptions::OfflineOption) {
    options.offline = true;
    return true;
  }
  // A null value means the option was the last argument, so "--login" at the end of the line is
  // refused before any field is set.
  if (value == nullptr) return false;
  if (argument == "--login") {
    options.login = value;
    return true;
  }
  if (argument == "--wait-seconds") return ParseSeconds(value, options.waitLimit);
  if (argument == "--data-folder") return ParseFolder(value, options.dataFolder);
  if (argument == "--resources") return ParseFolder(value, options.resourcesFolder);
  if (argument == "--content") return ParseFolder(value, options.contentFolder);
  return false;
}

// The per-user data folder of the XDG base directories.
std::filesystem::path UserDataFolder() {
  // A variable that is set but blank counts as unset, so a blank XDG_DATA_HOME falls through to
  // HOME. An empty path tells the caller that neither could be used.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && !IsBlank(data)) return data;
  if (const char* home = std::getenv("HOME"); home != nullptr && !IsBlank(home)) {
    return std::filesystem::path(home) / ".local/share";
  }
  return {};
}

void PrintUsage() {
  std::fprintf(stderr,
               "usage: kelvox-client [--login NAME] [-kelvo-language=CODE] [--wait-seconds N]\n"
               "       kelvox-client -kelvo-platform=android [-kelvo-ca-bundle=FILE] [-kelvo-https-port=N]\n"
               "                     [--login NAME] [--data-folder DIR] [--resources DIR] [--wait-seconds N]\n"
               "       kelvox-client --offline [--content DIR] [-kelvo-language=CODE]\n"
               "(the server is KELVO_SERVER_HOST or 127.0.0.1, on Android the patch host; the password comes from\n"
               "KELVOX_PASSWORD)\n");
}

}  // namespace

bool ParseClientOptions(int argc, char** argv, ClientOptions& options) {
  if (const char* host = std::getenv("KELVO_SERVER_HOST"); host != nullptr && !IsBlank(host)) options.host = host;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool takesValue = !argument.starts_with(PlatformOptionPrefix) && argument != ClientOptions::OfflineOption;
    // The next argument is taken as the value whatever it looks like: "--login --offline" sets the
    // login to "--offline" and does not turn on the offline mode.
    const char* value = takesValue && i + 1 < argc ? argv[i + 1] : nullptr;
    if (!Understood(argument, value, options)) {
      PrintUsage();
      return false;
    }
    if (takesValue) ++i;
  }
  if (options.android && options.offline) {
    PrintUsage();
    return false;
  }
  // The folder is worked out only for the Android mode and only when none was given, so other
  // modes run without HOME.
  if (!options.android || !options.dataFolder.empty()) return true;
  const std::filesystem::path userData = UserDataFolder();
  if (userData.empty()) {
    std::fprintf(stderr, "kelvox-client: set HOME, XDG_DATA_HOME or --data-folder for the Android mode.\n");
    return false;
  }
  // With HOME=/home/player and no XDG_DATA_HOME, this gives
  // /home/player/.local/share/kelvox/android.
  options.dataFolder = userData / AndroidDataBelowUserData;
  return true;
}

}  // namespace Kelvox::Client
