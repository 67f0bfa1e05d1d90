/*
 * Fills the shell's factory table with recording panels and holds the answers that are built from
 * a call's arguments. The name given to Install is the part before the dot in the journal, so Say
 * and Lines must use the same spelling. What a test has said is looked up when the shell asks,
 * which lets it change between two calls.
 */
#include "online/shell/RecordingPanels.h"

#include <fmt/format.h>

#include "online/shell/QuestInstruction.h"

namespace Kelvox::Network::Testing {

std::string PanelRecorder::Text(const QuestInstruction& instruction) { return instruction.Name; }

// Names follow from the number, so NameOf(7) gives "actor 7" with nothing to set up.
std::string RecordingActors::NameOf(uint32_t vid) const {
  Note("NameOf", vid);
  return fmt::format("actor {}", vid);
}

std::optional<std::string> RecordingActors::ShopName(uint32_t vid) const {
  if (!Answer("ShopName", vid)) return std::nullopt;
  return fmt::format("shop {}", vid);
}

// ChatAnchor and QuestAnchor share one value; the journal alone tells which was asked and for
// whom.
std::optional<Platform::Vec3> RecordingActors::ChatAnchor(uint32_t vid) const {
  Note("ChatAnchor", vid);
  return Values().actorAnchor;
}

std::optional<Platform::Vec3> RecordingActors::QuestAnchor(uint32_t vid) const {
  Note("QuestAnchor", vid);
  return Values().actorAnchor;
}

std::string RecordingInventory::ItemName(int32_t itemNumber) const {
  Note("ItemName", itemNumber);
  return fmt::format("item {}", itemNumber);
}

void RecordingPanels::Fill(WorldPanels& panels) {
  Install(panels.TextTail, textTail, "TextTail");
  Install(panels.Actors, actors, "Actors");
  Install(panels.Inventory, inventory, "Inventory");
  Install(panels.Skills, skills, "Skills");
  Install(panels.Exchange, exchange, "Exchange");
  Install(panels.Storage, storage, "Storage");
  Install(panels.Chest, chest, "Chest");
  Install(panels.MobDrops, mobDrops, "MobDrops");
  Install(panels.Pony, pony, "Pony");
  Install(panels.Fishing, fishing, "Fishing");
  Install(panels.Mining, mining, "Mining");
  Install(panels.Chat, chat, "Chat");
  Install(panels.Friends, friends, "Friends");
  Install(panels.Guild, guild, "Guild");
  Install(panels.Minimap, minimap, "Minimap");
  Install(panels.Party, party, "Party");
  Install(panels.PlayerActions, playerActions, "PlayerActions");
  Install(panels.Quests, quests, "Quests");
  Install(panels.Shop, shop, "Shop");
  Install(panels.Switchbot, switchbot, "Switchbot");
  Install(panels.Alchemy, alchemy, "Alchemy");
  Install(panels.Cube, cube, "Cube");
  Install(panels.Gifts, gifts, "Gifts");
  Install(panels.PlayerShops, playerShops, "PlayerShops");
  Install(panels.PremiumShop, premiumShop, "PremiumShop");
}

// A no is stored as absence, so repeating an answer or taking back one never given changes
// nothing.
void RecordingPanels::Say(std::string call, bool answer) {
  if (answer) {
    yes.insert(std::move(call));
  } else {
    yes.erase(call);
  }
}

// Keep the dot in the prefix: "Player" would take in the lines of both PlayerActions and
// PlayerShops. An empty prefix returns the whole journal.
std::vector<std::string> RecordingPanels::Lines(std::string_view prefix) const {
  std::vector<std::string> lines;
  for (const std::string& line : journal) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

}  // namespace Kelvox::Network::Testing
