#pragma once
// One change of the trade window; Action says which (0 start, 1 item added, 2 item removed, 3 Vode, 4 accept
// flag, 5 end, 6 partner busy, 7 not enough Vode) and what Value holds.

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/ItemDetails.h"

namespace Kelvox::Network {

struct ExchangeUpdate {
  // uint8 action, uint8 mine, int64 value, uint8 window, uint16 cell, int32 count, three int32 sockets,
  // seven attributes of a uint8 type and an int16 value.
  static constexpr size_t WireBytes = 50;

  int32_t Action = 0;
  int32_t Cell = 0;  // trade cell of an added item
  int32_t Window = 0;
  int32_t Count = 0;
  bool Mine = false;  // the change is on the player's own side
  // Start: partner actor id; added: item number; removed: server position; Vode: amount; accept: nonzero.
  int64_t Value = 0;
  std::array<int32_t, ItemDetails::SocketCount> Sockets{};
  std::array<ItemAttribute, ItemDetails::AttributeCount> Attributes{};

  friend bool operator==(const ExchangeUpdate&, const ExchangeUpdate&) = default;
};

}  // namespace Kelvox::Network
