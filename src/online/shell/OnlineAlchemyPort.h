#pragma once
// The dragon-stone alchemy window as the shell drives it (touch only). The trade library's alchemy panel
// derives from this; the Null never opens.

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineAlchemyPort {
 public:
  class Null;

  virtual ~OnlineAlchemyPort() = default;

  // Closes when open; opens only while social actions are allowed.
  virtual void Toggle() = 0;
  virtual void Receive(const WorldEvent& event) = 0;
  // Closes on death or away from the workshop.
  virtual void Tick(bool alive) = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

 protected:
  OnlineAlchemyPort() = default;
  OnlineAlchemyPort(const OnlineAlchemyPort&) = default;
  OnlineAlchemyPort& operator=(const OnlineAlchemyPort&) = default;
};

class OnlineAlchemyPort::Null final : public OnlineAlchemyPort {
 public:
  void Toggle() override {}
  void Receive(const WorldEvent&) override {}
  void Tick(bool) override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
