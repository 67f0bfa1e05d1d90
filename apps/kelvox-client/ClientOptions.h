#pragma once
// The client program's settings: the server host from the environment, the account and language from the
// command line (the password never: it comes from KELVOX_PASSWORD).

#include <chrono>
#include <string>

namespace Kelvox::Client {

struct ClientOptions {
  static constexpr const char* DevelopmentLogin = "kelvox";
  static constexpr const char* DefaultLanguage = "en";
  static constexpr std::chrono::seconds DefaultWaitLimit{30};

  std::string host = "127.0.0.1";
  std::string login = DevelopmentLogin;
  std::string language = DefaultLanguage;
  // How long the client waits for the server at any one step before it gives up.
  std::chrono::seconds waitLimit = DefaultWaitLimit;
};

// The host is a non-blank KELVO_SERVER_HOST, else the loopback address. Reads "--login NAME",
// "-kelvo-language=CODE" and "--wait-seconds N"; prints the usage and returns false for anything else.
bool ParseClientOptions(int argc, char** argv, ClientOptions& options);

}  // namespace Kelvox::Client
