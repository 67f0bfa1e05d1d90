#pragma once
// What the kelvox-devserver program plays on each connection of its ports.

#include "devserver/DevConnection.h"

namespace Kelvox::DevServer {

struct SessionScripts {
  // Authentication port: the opening into the authentication phase.
  static void Auth(DevConnection& connection);
  // Game port: the opening into the game-login phase, a ping, a handshake, then the closing phase.
  static void Game(DevConnection& connection);
};

}  // namespace Kelvox::DevServer
