#pragma once
// One row of the account's character roster, as shown on the selection screen.

#include <cstdint>
#include <string>

namespace Kelvox::Network {

struct Character {
  uint8_t Slot = 0;  // 0..4
  uint8_t Race = 0;
  uint8_t Level = 0;
  uint8_t Strength = 0;
  uint8_t Vitality = 0;
  uint8_t Dexterity = 0;
  uint8_t Intelligence = 0;
  uint16_t Armor = 0;  // armour item number
  uint16_t Hair = 0;
  std::string Name{};
  int32_t X = 0;  // server position
  int32_t Y = 0;
  int32_t Port = 0;  // game port of the character's map

  friend bool operator==(const Character&, const Character&) = default;
};

}  // namespace Kelvox::Network
