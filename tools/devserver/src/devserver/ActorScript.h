#pragma once
// Scripted actors of the local game server: named steps, each a list of whole packets (header first, in clear)
// that the world plays in order when a player says "/dev_actors " and the step's name. Move packets leave with
// the server's clock at that moment. Tests replace the script with their own.

#include <string>
#include <string_view>
#include <vector>

namespace Kelvox::DevServer {

struct ActorScript {
  static constexpr std::string_view Command = "/dev_actors ";

  struct Step {
    std::string Name{};
    std::vector<std::vector<uint8_t>> Packets{};
  };
  std::vector<Step> Steps{};

  // The first step of that name, or null.
  const Step* Find(std::string_view name) const;

  // A monster near the start point that "spawn" brings, "run" and "walk" move, "attack" turns into a strike,
  // "kill" lays down and "remove" takes away; "dress" clothes the greeting player.
  static ActorScript Default();
};

}  // namespace Kelvox::DevServer
