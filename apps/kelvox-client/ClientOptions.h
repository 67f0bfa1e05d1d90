#pragma once
// The client program's command line: where the game server is.

#include <string>

namespace Kelvox::Client {

struct ClientOptions {
  std::string host = "127.0.0.1";
  int gamePort = 30003;
};

// Reads "--host HOST" and "--port N"; without --host, a non-blank KELVO_SERVER_HOST, else the loopback address.
// Prints the usage and returns false for anything else.
bool ParseClientOptions(int argc, char** argv, ClientOptions& options);

}  // namespace Kelvox::Client
