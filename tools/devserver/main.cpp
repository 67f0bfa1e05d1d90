// kelvox-devserver: the local game server for development runs. Listens on an authentication and a game port
// of one address and plays a script on each connection until it is stopped (SIGINT or SIGTERM).

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/SessionScripts.h"

namespace {

using Kelvox::DevServer::DevConnection;
using Kelvox::DevServer::DevServer;

struct Options {
  std::string host = "127.0.0.1";
  int authPort = 30001;
  int gamePort = 30003;
  std::string readyFile;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--host" && hasValue) {
      options.host = argv[++i];
    } else if (argument == "--auth-port" && hasValue) {
      options.authPort = std::stoi(argv[++i]);
    } else if (argument == "--game-port" && hasValue) {
      options.gamePort = std::stoi(argv[++i]);
    } else if (argument == "--ready-file" && hasValue) {
      options.readyFile = argv[++i];
    } else {
      std::fprintf(stderr, "usage: kelvox-devserver [--host IP] [--auth-port N] [--game-port N] [--ready-file PATH]\n");
      return false;
    }
  }
  return true;
}

void Serve(DevServer& server, const std::function<void(DevConnection&)>& script, const std::atomic<bool>& stopping,
           const char* name) {
  std::vector<std::jthread> sessions;
  while (!stopping) {
    std::unique_ptr<DevConnection> connection = server.TryAccept(std::chrono::milliseconds(100));
    if (!connection) continue;
    sessions.emplace_back([connection = std::move(connection), &script, name] {
      try {
        script(*connection);
        std::fprintf(stderr, "devserver: %s session finished\n", name);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "devserver: %s session failed: %s\n", name, error.what());
      }
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    DevServer auth(options.host, options.authPort);
    DevServer game(options.host, options.gamePort);
    std::atomic<bool> stopping{false};
    std::jthread authThread([&] { Serve(auth, Kelvox::DevServer::SessionScripts::Auth, stopping, "auth"); });
    std::jthread gameThread([&] { Serve(game, Kelvox::DevServer::SessionScripts::Game, stopping, "game"); });

    std::fprintf(stderr, "devserver: listening on %s (auth %d, game %d)\n", options.host.c_str(), auth.Port(), game.Port());
    if (!options.readyFile.empty()) std::ofstream(options.readyFile) << "ready\n";

    int received = 0;
    sigwait(&signals, &received);
    stopping = true;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "devserver: %s\n", error.what());
    return 1;
  }
  return 0;
}
