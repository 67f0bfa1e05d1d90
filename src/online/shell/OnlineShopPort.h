#pragma once
// The NPC shop window (and the view of another player's private shop) as the shell routes to it. The trade
// library's shop panel derives from this; the Null never opens.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineShopPort {
 public:
  class Null;

  virtual ~OnlineShopPort() = default;

  virtual void Receive(const WorldEvent& event) = 0;
  // While open, closes (sending the close) on death or after walking away.
  virtual void Tick(bool alive) = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  // Also clears the bag's sell hook.
  virtual void Dispose() = 0;

  // Set by the shell; an unset hook answers an empty name or none.
  // Actor id -> the vendor's name.
  std::function<std::string(uint32_t vid)> VendorName{};
  // Actor id -> the sign of that player's private shop, none without one.
  std::function<std::optional<std::string>(uint32_t vid)> PlayerStoreName{};

 protected:
  OnlineShopPort() = default;
  OnlineShopPort(const OnlineShopPort&) = default;
  OnlineShopPort& operator=(const OnlineShopPort&) = default;
};

class OnlineShopPort::Null final : public OnlineShopPort {
 public:
  void Receive(const WorldEvent&) override {}
  void Tick(bool) override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
