#pragma once
// The touch list of what the selected monster may drop, as the shell routes to it. The actors library's panel
// derives from this and registers itself; the Null asks for nothing and shows nothing.

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineMobDropsPort {
 public:
  class Null;

  virtual ~OnlineMobDropsPort() = default;

  virtual void Receive(const WorldEvent& event) = 0;
  // available: not paused, the shell's own panel closed, no exchange open, the bag view closed.
  virtual void Tick(bool available) = 0;
  // Inside the list window.
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

 protected:
  OnlineMobDropsPort() = default;
  OnlineMobDropsPort(const OnlineMobDropsPort&) = default;
  OnlineMobDropsPort& operator=(const OnlineMobDropsPort&) = default;
};

class OnlineMobDropsPort::Null final : public OnlineMobDropsPort {
 public:
  void Receive(const WorldEvent&) override {}
  void Tick(bool) override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
