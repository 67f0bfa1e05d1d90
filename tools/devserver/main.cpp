// kelvox-devserver: the local game server for development runs. Serves authentication and game logins, the
// roster, world entry and a small scripted world on one address, with a second game port as the target of
// "/warp", until it is stopped (SIGINT or SIGTERM).

#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/AccountStore.h"
#include "devserver/GameWorld.h"
#include "devserver/LocalGameServer.h"

namespace {

using Kelvox::DevServer::AccountStore;
using Kelvox::DevServer::GameWorld;
using Kelvox::DevServer::LocalGameServer;

// An empty readyFile means no file is written, and an empty accountsFile selects the built-in
// development account.
struct Options {
  std::string host = "127.0.0.1";
  int authPort = LocalGameServer::AuthPort;
  int gamePort = LocalGameServer::GamePort;
  int warpPort = LocalGameServer::WarpPort;
  std::string readyFile;
  std::string accountsFile;
};

// Accepts decimal digits alone, so a sign, a space or empty text gives no value. Zero is accepted.
std::optional<int> Port(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    // Checking before the multiplication keeps the value at 65539 or less, so it cannot overflow.
    // 65536 still gets through the loop (6553 * 10 + 6) and is refused after it.
    if (c < '0' || c > '9' || value > 6553) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (text.empty() || value > 65535) return std::nullopt;
  return value;
}

// Stops at the first argument it cannot use, prints the usage and returns false. A repeated option
// overrides the earlier one.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    // Filled inside the conditions below, which look at the next argument without consuming it. A
    // bad port makes its condition false and ends in the usage branch.
    std::optional<int> port;
    if (argument == "--host" && hasValue) {
      options.host = argv[++i];
    } else if (argument == "--auth-port" && hasValue && (port = Port(argv[i + 1]))) {
      options.authPort = *port;
      ++i;
    } else if (argument == "--game-port" && hasValue && (port = Port(argv[i + 1]))) {
      options.gamePort = *port;
      ++i;
    } else if (argument == "--warp-port" && hasValue && (port = Port(argv[i + 1]))) {
      options.warpPort = *port;
      ++i;
    } else if (argument == "--ready-file" && hasValue) {
      options.readyFile = argv[++i];
    } else if (argument == "--accounts" && hasValue) {
      options.accountsFile = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: kelvox-devserver [--host IP] [--auth-port N] [--game-port N] [--warp-port N] "
                   "[--accounts FILE] [--ready-file PATH]\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocked before the server is created, because new threads inherit the mask. A signal that
  // arrives during startup stays pending until sigwait takes it.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    // Declared before the server, so it is destroyed after the server that was given it.
    GameWorld world(options.accountsFile.empty() ? AccountStore() : AccountStore::FromFile(options.accountsFile));
    LocalGameServer server(options.host, world, {options.authPort, options.gamePort, options.warpPort});
    std::fprintf(stderr, "devserver: listening on %s (auth %d, game %d and %d)\n", options.host.c_str(),
                 server.BoundAuthPort(), server.BoundGamePort(), server.BoundWarpPort());
    // Written once the server is constructed, so a script waiting for the file does not connect
    // too early. The temporary stream closes at the end of the statement, which flushes the text.
    if (!options.readyFile.empty()) std::ofstream(options.readyFile) << "ready\n";

    int received = 0;
    sigwait(&signals, &received);
    server.Stop();
  } catch (const std::exception& error) {
    // Startup failures such as a malformed accounts file end here with exit code 1; bad arguments
    // give 2.
    std::fprintf(stderr, "devserver: %s\n", error.what());
    return 1;
  }
  return 0;
}
