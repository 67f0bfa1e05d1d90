#pragma once
// The client program's settings: the server host from the environment, the account and language from the
// command line (the password never: it comes from KELVOX_PASSWORD), and for the Android mode the platform
// options and the folders its engine runtime keeps.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace Kelvox::Client {

struct ClientOptions {
  static constexpr const char* DevelopmentLogin = "kelvox";
  static constexpr const char* DefaultLanguage = "en";
  static constexpr std::chrono::seconds DefaultWaitLimit{30};
  static constexpr const char* AndroidPlatform = "-kelvo-platform=android";
  static constexpr const char* OfflineOption = "--offline";
  static constexpr const char* DevelopmentContent = "content/dev";

  std::string host = "127.0.0.1";
  std::string login = DevelopmentLogin;
  std::string language = DefaultLanguage;
  // How long the client waits for the server at any one step before it gives up; in the Android mode, how long
  // the patcher may take to open the first map, and then the login to reach the roster.
  std::chrono::seconds waitLimit = DefaultWaitLimit;

  // "-kelvo-platform=android" was given: the client patches as on a device instead of playing a session.
  bool android = false;
  // "--offline": the client walks the development world on its own, without a server.
  bool offline = false;
  // The offline mode's content folder ("--content DIR"): its "core" folder is the built-in resources, the scenes of
  // its "world" folder the build list.
  std::filesystem::path contentFolder = DevelopmentContent;

  // Every "-kelvo-" argument as given, read by the platform layer of the Android mode's runtime.
  std::vector<std::string> platformArguments{};
  // The Android mode's persistent data folder: "--data-folder DIR", else "kelvox/android" in the user's data
  // folder ($XDG_DATA_HOME, or ~/.local/share).
  std::filesystem::path dataFolder{};
  // "--resources DIR"; empty: the "resources" folder beside the program.
  std::filesystem::path resourcesFolder{};
};

// The host is a non-blank KELVO_SERVER_HOST, else the loopback address. Reads "--login NAME",
// "-kelvo-language=CODE", any other "-kelvo-" option, "--wait-seconds N", "--data-folder DIR", "--resources DIR",
// "--offline" and "--content DIR"; prints the usage and returns false for anything else, for the offline and the
// Android mode together, and in the Android mode when no data folder can be found.
bool ParseClientOptions(int argc, char** argv, ClientOptions& options);

}  // namespace Kelvox::Client
