#pragma once
// The local server's authentication port for one connection: the opening into the authentication phase, the
// client's login packet, and the answer (a fresh login key, or the account's refusal).

#include "devserver/ClientReader.h"
#include "devserver/DevConnection.h"
#include "devserver/GameWorld.h"

namespace Kelvox::DevServer {

struct AuthSession {
  static constexpr uint8_t AuthPhase = 10;
  static constexpr int OpeningHandshakes = 2;

  static void Run(DevConnection& connection, ClientReader& reader, GameWorld& world);
};

}  // namespace Kelvox::DevServer
