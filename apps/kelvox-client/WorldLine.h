#pragma once
// How the headless client prints a world event: its kind and the fields that matter for that kind.

#include <string>

#include "protocol/WorldEvent.h"

namespace Kelvox::Client {

class WorldLine {
 public:
  // "World: " and the event, for example "World: Chat type 0 from vid 4001: Bine ai venit!".
  static std::string Describe(const Network::WorldEvent& event);
};

}  // namespace Kelvox::Client
