#pragma once
// One tab of an opened shop: its title, the coin it is paid in and its fixed grid of slots.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/ShopOffer.h"

namespace Kelvox::Network {

struct ShopTab {
  static constexpr size_t ShopSlots = 40;

  std::string Name{};    // empty in an untabbed shop
  uint8_t CoinType = 0;  // 0 = Vode
  std::array<ShopOffer, ShopSlots> Offers{};

  friend bool operator==(const ShopTab&, const ShopTab&) = default;
};

}  // namespace Kelvox::Network
