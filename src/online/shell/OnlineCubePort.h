#pragma once
// The crafting cube as the shell drives it (touch only); the server opens it with a command. The trade
// library's cube derives from this; the Null takes no command and never opens.

#include <string_view>

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineCubePort {
 public:
  class Null;

  virtual ~OnlineCubePort() = default;

  // Takes every text starting with "cube "; false otherwise.
  virtual bool Command(std::string_view text) = 0;
  virtual void Receive(const WorldEvent& event) = 0;
  // Closes on death or after walking away.
  virtual void Tick(bool alive) = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

 protected:
  OnlineCubePort() = default;
  OnlineCubePort(const OnlineCubePort&) = default;
  OnlineCubePort& operator=(const OnlineCubePort&) = default;
};

class OnlineCubePort::Null final : public OnlineCubePort {
 public:
  bool Command(std::string_view) override { return false; }
  void Receive(const WorldEvent&) override {}
  void Tick(bool) override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
