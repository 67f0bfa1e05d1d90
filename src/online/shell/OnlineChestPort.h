#pragma once
// The preview of what a gift box in the bag may hold, as the shell and the bag use it. The items library's
// chest panel derives from this; the Null previews nothing and sends nothing.

#include <cstdint>

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineChestPort {
 public:
  class Null;

  virtual ~OnlineChestPort() = default;

  // Asks for the contents of the gift box in a bag cell.
  virtual void Open(int32_t cell) = 0;
  virtual void Receive(const WorldEvent& event) = 0;
  virtual void Tick(bool available) = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

 protected:
  OnlineChestPort() = default;
  OnlineChestPort(const OnlineChestPort&) = default;
  OnlineChestPort& operator=(const OnlineChestPort&) = default;
};

class OnlineChestPort::Null final : public OnlineChestPort {
 public:
  void Open(int32_t) override {}
  void Receive(const WorldEvent&) override {}
  void Tick(bool) override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
