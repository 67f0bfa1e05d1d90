#pragma once
// One row of the private shop the player opens: which inventory cell is sold, at what price, and where the
// row shows in the shop window.

#include <cstdint>

namespace Kelvox::Network {

struct PlayerOffer {
  uint16_t Cell = 0;  // inventory cell
  uint32_t Vnum = 0;
  uint32_t Vode = 0;  // price
  uint8_t Count = 0;
  uint8_t Slot = 0;  // display position

  friend bool operator==(const PlayerOffer&, const PlayerOffer&) = default;
};

}  // namespace Kelvox::Network
