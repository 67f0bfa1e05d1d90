#pragma once
// One item a chest may hold, and where it shows in the chest's preview window.

#include <cstddef>
#include <cstdint>

namespace Kelvox::Network {

struct ChestReward {
  // uint8 page, uint8 slot, int32 vnum, uint8 count.
  static constexpr size_t WireBytes = 7;

  int32_t Page = 0;
  int32_t Slot = 0;
  int32_t Vnum = 0;
  int32_t Count = 0;

  friend bool operator==(const ChestReward&, const ChestReward&) = default;
};

}  // namespace Kelvox::Network
