#pragma once
// The live extras of one item (socket values and bonus attributes). Events hand it round as a shared,
// read-only record: every event that carries details carries a record of its own.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kelvox::Network {

// One bonus of an item: its type and its (signed) value.
struct ItemAttribute {
  int32_t Type = 0;
  int32_t Value = 0;

  friend bool operator==(const ItemAttribute&, const ItemAttribute&) = default;
};

struct ItemDetails {
  static constexpr size_t SocketCount = 3;
  static constexpr size_t AttributeCount = 7;
  // Three int32 sockets, then seven attributes of a uint8 type and an int16 value.
  static constexpr size_t WireBytes = 33;

  std::array<int32_t, SocketCount> Sockets{};
  std::array<ItemAttribute, AttributeCount> Attributes{};

  friend bool operator==(const ItemDetails&, const ItemDetails&) = default;
};

}  // namespace Kelvox::Network
