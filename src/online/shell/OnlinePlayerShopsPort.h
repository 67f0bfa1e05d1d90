#pragma once
// The player shops panel and the own shop stand as the shell drives them (touch only). The trade library's
// panel derives from this; the Null has no shop open and takes no command.

#include <cstdint>
#include <string_view>

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlinePlayerShopsPort {
 public:
  class Null;

  virtual ~OnlinePlayerShopsPort() = default;

  // The own private shop is open: the server reported a sign for the own actor.
  virtual bool ClassicOpen() const = 0;
  virtual void Toggle() = 0;
  // "OpenPrivateShop", "shop" and the well-formed "shop_" commands it knows; false for anything else.
  virtual bool Command(std::string_view text) = 0;
  virtual void Receive(const WorldEvent& event, uint32_t ownVid) = 0;
  virtual void Tick() = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  // Also removes the own stand.
  virtual void Dispose() = 0;

 protected:
  OnlinePlayerShopsPort() = default;
  OnlinePlayerShopsPort(const OnlinePlayerShopsPort&) = default;
  OnlinePlayerShopsPort& operator=(const OnlinePlayerShopsPort&) = default;
};

class OnlinePlayerShopsPort::Null final : public OnlinePlayerShopsPort {
 public:
  bool ClassicOpen() const override { return false; }
  void Toggle() override {}
  bool Command(std::string_view) override { return false; }
  void Receive(const WorldEvent&, uint32_t) override {}
  void Tick() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
