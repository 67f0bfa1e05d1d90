// Where the world's pointer input goes: the pointer test of the scene entry and the walker's online handlers.

#include "online/shell/OnlinePanel.Calls.h"
#include "online/shell/OnlinePanel.h"

namespace Kelvox::Network {

namespace {

// Pointer input over the world is tested against the panels one by one, and the test stops at the
// first panel that claims the element. The panels sit in unique pointers that may be empty, and an
// empty one claims nothing. World clicks and attacks both cancel a pending pickup before they act,
// then follow a fixed priority between the panels.
template <class Panel>
bool Claims(const std::unique_ptr<Panel>& panel, const Platform::Element& element) {
  return panel && panel->Blocks(element);
}

}  // namespace

bool OnlinePanel::WorldContains(const Platform::Element& element) const {
  return Claims(actors_, element) || Claims(life_, element) || Claims(inventory_, element) ||
         Claims(skills_, element) || Claims(shop_, element) || Claims(chat_, element) || Claims(quests_, element) ||
         Claims(character_, element) || Claims(affects_, element) || Claims(exchange_, element) ||
         Claims(playerActions_, element) || Claims(fishing_, element) || Claims(mining_, element) ||
         Claims(friends_, element) || Claims(party_, element) || Claims(minimap_, element) ||
         Claims(storage_, element) || Claims(cube_, element) || Claims(options_, element) ||
         Claims(premium_, element) || Claims(chest_, element) || Claims(mobDrops_, element) ||
         Claims(guild_, element) || Claims(switchbot_, element) || Claims(gifts_, element) ||
         Claims(playerShops_, element) || Claims(alchemy_, element) || Claims(pony_, element);
}

bool OnlinePanel::ClickActor(Platform::Vec2 screen) {
  constexpr Call Run = Call::Command;
  Guard(Slot::Inventory, Run, inventory_.get(), [](auto& p) { p.CancelPickup(); });
  // The order is the priority, and the chain stops at the first handler that returns true, so one
  // click has one taker. Moving the actors forward would let them take clicks meant for a
  // building, an NPC or an item.
  return Ask(Slot::Guild, Run, guild_.get(), [&](auto& p) { return p.TryBuildingPointer(screen); }) ||
         Ask(Slot::Inventory, Run, inventory_.get(), [&](auto& p) { return p.PickNpc(screen); }) ||
         Ask(Slot::Inventory, Run, inventory_.get(), [&](auto& p) { return p.Click(screen); }) ||
         Ask(Slot::Actors, Run, actors_.get(), [&](auto& p) { return p.Click(screen); });
}

void OnlinePanel::AttackActor(bool pressed) {
  constexpr Call Run = Call::Command;
  Guard(Slot::Inventory, Run, inventory_.get(), [](auto& p) { p.CancelPickup(); });
  // While mining, both press and release end here, so neither becomes an attack; only the press
  // cancels. An equipped fishing rod works the same way, with the press toggling fishing.
  if (Mining()) {
    if (pressed) Guard(Slot::Mining, Run, mining_.get(), [](auto& p) { p.Cancel(); });
    return;
  }
  if (HasFishingRod()) {
    if (pressed) Guard(Slot::Fishing, Run, fishing_.get(), [](auto& p) { p.Toggle(); });
    return;
  }
  // Without a rod in hand, fishing that is still active holds back the attack.
  if (!Fishing()) Guard(Slot::Actors, Run, actors_.get(), [](auto& p) { p.Attack(); });
}

void OnlinePanel::CancelPickupApproach() {
  constexpr Call Run = Call::Command;
  Guard(Slot::Inventory, Run, inventory_.get(), [](auto& p) { p.CancelPickup(); });
  Guard(Slot::Actors, Run, actors_.get(), [](auto& p) { p.CancelApproach(); });
}

}  // namespace Kelvox::Network
