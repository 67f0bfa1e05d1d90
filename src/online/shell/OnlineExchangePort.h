#pragma once
// The trade window between two players as the shell and the bag use it. The items library's exchange panel
// derives from this; the Null never has a trade open, so it takes no item from the bag.

#include <cstdint>

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineExchangePort {
 public:
  class Null;

  virtual ~OnlineExchangePort() = default;

  // A trade with another player is open.
  virtual bool IsOpen() const = 0;
  // Offers an owned bag cell while a trade is open; true whenever a trade is open (the bag's press is taken).
  virtual bool OfferInventoryItem(int32_t cell, int32_t itemNumber) = 0;
  // Touch only: switches between the offer and picking from the bag.
  virtual void TogglePicker() = 0;
  virtual void Receive(const WorldEvent& event) = 0;
  virtual void Tick() = 0;
  // Only while the window is open.
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

 protected:
  OnlineExchangePort() = default;
  OnlineExchangePort(const OnlineExchangePort&) = default;
  OnlineExchangePort& operator=(const OnlineExchangePort&) = default;
};

class OnlineExchangePort::Null final : public OnlineExchangePort {
 public:
  bool IsOpen() const override { return false; }
  bool OfferInventoryItem(int32_t, int32_t) override { return false; }
  void TogglePicker() override {}
  void Receive(const WorldEvent&) override {}
  void Tick() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
