#pragma once
// The own player's mining as the shell reaches it: fed every world event and ticked; Active holds back attacks,
// skill keys and automatic potions, and an attack press while mining cancels it. The actors library's mining
// panel derives from this and registers itself; the Null never mines.

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineMiningPort {
 public:
  class Null;

  virtual ~OnlineMiningPort() = default;

  // A vein is being mined.
  virtual bool Active() const = 0;
  // Tells the server to stop, then stops; only while mining.
  virtual void Cancel() = 0;
  virtual void Receive(const WorldEvent& event) = 0;
  virtual void Tick() = 0;
  // Inside the panel.
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

 protected:
  OnlineMiningPort() = default;
  OnlineMiningPort(const OnlineMiningPort&) = default;
  OnlineMiningPort& operator=(const OnlineMiningPort&) = default;
};

class OnlineMiningPort::Null final : public OnlineMiningPort {
 public:
  bool Active() const override { return false; }
  void Cancel() override {}
  void Receive(const WorldEvent&) override {}
  void Tick() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
