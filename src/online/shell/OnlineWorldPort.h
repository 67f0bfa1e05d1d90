#pragma once
// The online panel's world side: what happens once the server puts the player into the world, while the player
// is there, and when the player leaves it. The panel owns one and reaches the world only through it; by default
// it is the panel's own (the feature panels of WorldPanels), and a test or tour may set another.

#include <memory>

#include "protocol/Position.h"
#include "protocol/WorldEvent.h"
#include "world/MobileControls.h"

namespace Kelvox::Platform {
class Element;
}

namespace Kelvox::Network {

class OnlineSession;

class OnlineWorldPort {
 public:
  virtual ~OnlineWorldPort() = default;

  // The session's Entered update: place the player and build the world around them (or refuse, through the
  // panel's Disconnect).
  virtual void Enter(const Position& position, const std::shared_ptr<OnlineSession>& session) = 0;
  // One world event of the drain, in arrival order.
  virtual void Receive(const WorldEvent& event) = 0;
  // The events held back during entry have been replayed.
  virtual void InitialWorldApplied() = 0;
  // Leaves the world (character selection, disconnect, destruction); harmless out of world.
  virtual void Clear() = 0;
  // Late in every frame, also out of world.
  virtual void LateTick() = 0;
  // True when the element belongs to one of the world's windows.
  virtual bool Contains(const Platform::Element& element) const = 0;
  virtual void InvokeTouchCommand(World::MobileControls::Command command) = 0;
  virtual bool InWorld() const = 0;

 protected:
  OnlineWorldPort() = default;
  OnlineWorldPort(const OnlineWorldPort&) = default;
  OnlineWorldPort& operator=(const OnlineWorldPort&) = default;
};

}  // namespace Kelvox::Network
