#pragma once
// The own player's fishing as the shell reaches it: the panel is fed every world event and ticked, and Active
// holds back attacks, keys, automatic potions and social actions while the player fishes. The actors library's
// fishing panel derives from this and registers itself; the Null never fishes.

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineFishingPort {
 public:
  class Null;

  virtual ~OnlineFishingPort() = default;

  // Fishing is under way.
  virtual bool Active() const = 0;
  // Starts or stops fishing (the attack control with a rod equipped).
  virtual void Toggle() = 0;
  virtual void Receive(const WorldEvent& event) = 0;
  virtual void Tick() = 0;
  // Inside the panel.
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

 protected:
  OnlineFishingPort() = default;
  OnlineFishingPort(const OnlineFishingPort&) = default;
  OnlineFishingPort& operator=(const OnlineFishingPort&) = default;
};

class OnlineFishingPort::Null final : public OnlineFishingPort {
 public:
  bool Active() const override { return false; }
  void Toggle() override {}
  void Receive(const WorldEvent&) override {}
  void Tick() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
