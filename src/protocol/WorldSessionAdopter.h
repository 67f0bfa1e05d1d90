#pragma once
// What a travelling session is handed to in the scene it lands in: the online panel implements it. The world
// transfer takes the first component implementing it in the loaded scene.

#include <cstdint>
#include <memory>
#include <string>

#include "protocol/Position.h"

namespace Kelvox::Network {

class OnlineSession;

class WorldSessionAdopter {
 public:
  virtual ~WorldSessionAdopter() = default;
  // The session has one owner at a time (a panel, the carrier, the next panel): it is moved on, never copied.
  // Takes over a live session with the player's position, name, level and social identity.
  virtual void AdoptWorldSession(std::shared_ptr<OnlineSession> session, const Position& position, std::string name,
                                 int32_t level, std::string identity) = 0;

 protected:
  WorldSessionAdopter() = default;
  WorldSessionAdopter(const WorldSessionAdopter&) = default;
  WorldSessionAdopter& operator=(const WorldSessionAdopter&) = default;
};

}  // namespace Kelvox::Network
