#pragma once
// The own player's mount and its touch HUD, as the shell routes to it. The actors library's mount panel derives
// from this and registers itself; the Null never mounts and takes no server command.

#include <cstdint>
#include <string_view>

#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlinePonyPort {
 public:
  class Null;

  virtual ~OnlinePonyPort() = default;

  virtual void Receive(const WorldEvent& event, uint32_t ownVid) = 0;
  // Takes "hide_horse_state" and every "horse_state …"; false for any other text.
  virtual bool Command(std::string_view text) = 0;
  virtual void Tick() = 0;
  // Inside the HUD.
  virtual bool Blocks(const Platform::Element& element) const = 0;
  // Unmounts and removes the HUD.
  virtual void Dispose() = 0;

 protected:
  OnlinePonyPort() = default;
  OnlinePonyPort(const OnlinePonyPort&) = default;
  OnlinePonyPort& operator=(const OnlinePonyPort&) = default;
};

class OnlinePonyPort::Null final : public OnlinePonyPort {
 public:
  void Receive(const WorldEvent&, uint32_t) override {}
  bool Command(std::string_view) override { return false; }
  void Tick() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
