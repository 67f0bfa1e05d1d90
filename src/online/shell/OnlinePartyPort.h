#pragma once
// The party window as the shell, the actor registry and the player actions use it. The social library's
// party panel derives from this; the Null has no member, takes no request and never changes.

#include <cstdint>
#include <string_view>

#include "platform/core/Signal.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlinePartyPort {
 public:
  class Null;

  virtual ~OnlinePartyPort() = default;

  // A current member has this actor id; false for 0.
  virtual bool IsMember(uint32_t vid) const = 0;
  // Takes "PartyHealReady", "PartyRequestDenied" and "PartyRequest " with an actor id; false otherwise.
  virtual bool Command(std::string_view text) = 0;
  // The own actor id comes with the constructor, so the event alone.
  virtual void Receive(const WorldEvent& event) = 0;
  virtual void Tick() = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

  // Raised after every member change.
  Platform::Signal<> Changed;

 protected:
  OnlinePartyPort() = default;
};

class OnlinePartyPort::Null final : public OnlinePartyPort {
 public:
  bool IsMember(uint32_t) const override { return false; }
  bool Command(std::string_view) override { return false; }
  void Receive(const WorldEvent&) override {}
  void Tick() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
