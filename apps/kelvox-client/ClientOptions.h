#pragma once
// The client program's command line: where the servers are, which account to use and which character to create.

#include <string>

namespace Kelvox::Client {

struct ClientOptions {
  std::string host = "127.0.0.1";
  int authPort = 30001;
  int gamePort = 30003;
  std::string login = "kelvox";
  std::string character = "Wanderer";
  int race = 0;
};

// Reads "--host HOST", "--auth-port N", "--port N" (the game port), "--login NAME", "--character NAME" and
// "--race N"; without --host, a non-blank KELVO_SERVER_HOST, else the loopback address. The password is never an
// option: it comes from the environment. Prints the usage and returns false for anything else.
bool ParseClientOptions(int argc, char** argv, ClientOptions& options);

}  // namespace Kelvox::Client
