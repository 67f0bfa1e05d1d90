#pragma once
// A character as the local game server keeps it in an account's roster.

#include <cstdint>
#include <string>

namespace Kelvox::DevServer {

struct RosterCharacter {
  uint32_t Id = 0;  // also the character's actor id once it is in the world
  std::string Name{};
  uint8_t Race = 0;
  uint8_t Level = 1;
  uint8_t Strength = 0;
  uint8_t Vitality = 0;
  uint8_t Dexterity = 0;
  uint8_t Intelligence = 0;
  uint16_t Armor = 0;
  uint16_t Hair = 0;
  int32_t X = 0;
  int32_t Y = 0;
  uint16_t Port = 0;
};

}  // namespace Kelvox::DevServer
