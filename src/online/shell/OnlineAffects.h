#pragma once
// The buff bar: one button per active affect of the own player, with its icon and clock, a tooltip of its
// applications and a details line for the selected one. Fed the own player's affect events and ticked once a
// frame by the online panel; main thread only.

#include <cstdint>

#include "platform/ui/Element.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::Network {

class OnlineAffects {
 public:
  // Builds the bar into the document's "touch-safe" element, else into the document itself.
  explicit OnlineAffects(Platform::Element& document);
  // Disposes.
  ~OnlineAffects();
  OnlineAffects(const OnlineAffects&) = delete;
  OnlineAffects& operator=(const OnlineAffects&) = delete;

  // Only events of actor id 0 or `ownVid` count.
  void Receive(const WorldEvent& event, uint32_t ownVid);
  void Tick();
  // True when `element` is the bar or inside it, so a press there is not a world press.
  bool Blocks(const Platform::Element& element) const;
  // Removes the bar; safe to call twice.
  void Dispose();
};

}  // namespace Kelvox::Network
