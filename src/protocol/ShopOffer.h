#pragma once
// One slot of a shop opened by a vendor: the item, its price and, in an untabbed shop, the item taken as
// payment. A slot nobody filled is the default record.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "protocol/ItemDetails.h"

namespace Kelvox::Network {

struct ShopOffer {
  // int32 vnum, int64 price, uint8 count, int32 currency, int32 currency count, one unread byte, item
  // details.
  static constexpr size_t WireBytes = 55;

  int32_t Vnum = 0;  // 0 = empty slot
  int32_t Count = 0;
  int32_t Currency = 0;  // item number taken as payment, 0 = none
  int32_t CurrencyCount = 0;
  int64_t Vode = 0;  // price
  std::shared_ptr<const ItemDetails> Details{};

  // Details compare by identity: each decoded slot carries its own record, so the same pointer means the
  // same slot update, while equal contents from two updates do not.
  friend bool operator==(const ShopOffer&, const ShopOffer&) = default;
};

}  // namespace Kelvox::Network
