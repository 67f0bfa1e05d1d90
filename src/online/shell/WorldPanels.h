#pragma once
// The factories the shell creates its in-world panels with, one per panel, taking the panel's constructor
// arguments. The higher libraries fill the process-wide table with their panels once (each with its own
// Register…(WorldPanels&)); a panel whose factory is empty is the shell's null object. Tests fill a table of
// their own.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "online/shell/OnlineActorsPort.h"
#include "online/shell/OnlineAlchemyPort.h"
#include "online/shell/OnlineChatPort.h"
#include "online/shell/OnlineChestPort.h"
#include "online/shell/OnlineCubePort.h"
#include "online/shell/OnlineExchangePort.h"
#include "online/shell/OnlineFishingPort.h"
#include "online/shell/OnlineFriendsPort.h"
#include "online/shell/OnlineGiftsPort.h"
#include "online/shell/OnlineGuildPort.h"
#include "online/shell/OnlineInventoryPort.h"
#include "online/shell/OnlineMinimapPort.h"
#include "online/shell/OnlineMiningPort.h"
#include "online/shell/OnlineMobDropsPort.h"
#include "online/shell/OnlinePartyPort.h"
#include "online/shell/OnlinePlayerActionsPort.h"
#include "online/shell/OnlinePlayerShopsPort.h"
#include "online/shell/OnlinePonyPort.h"
#include "online/shell/OnlinePremiumShopPort.h"
#include "online/shell/OnlineQuestsPort.h"
#include "online/shell/OnlineShopPort.h"
#include "online/shell/OnlineSkillsPort.h"
#include "online/shell/OnlineStoragePort.h"
#include "online/shell/OnlineSwitchbotPort.h"
#include "online/shell/OriginalPlayerTextTailPort.h"
#include "platform/assets/AssetRef.h"

namespace Kelvox::Platform {
class Element;
class SceneObject;
}  // namespace Kelvox::Platform

namespace Kelvox::World {
class WarriorPlayer;
class WarriorSkillData;
class WorldMap;
class WorldWalker;
}  // namespace Kelvox::World

namespace Kelvox::Network {

class OnlineSession;

struct WorldPanels {
  template <class Port, class... Arguments>
  using Factory = std::function<std::unique_ptr<Port>(Arguments...)>;
  using Predicate = std::function<bool()>;
  using Action = std::function<void()>;
  using Element = Platform::Element;
  // The walker's object: the player's transform.
  using Transform = Platform::SceneObject;

  // The process-wide table, filled once by the program before the first world entry.
  static WorldPanels& Process();

  // In the order the shell creates them.
  // (walker object the plate is added to, document, own name, level)
  Factory<OriginalPlayerTextTailPort, Transform&, Element&, std::string, int32_t> TextTail;
  // (document, map, walker, session, own vid)
  Factory<OnlineActorsPort, Element&, World::WorldMap&, World::WorldWalker&, OnlineSession&, uint32_t> Actors;
  // (document, map, walker, session, cancelCombatApproach, mobile)
  Factory<OnlineInventoryPort, Element&, World::WorldMap&, World::WorldWalker&, OnlineSession&, Action, bool> Inventory;
  // (document, session, actors, inventory, skill group, mobile, the profile's skill data or null, race)
  Factory<OnlineSkillsPort, Element&, OnlineSession&, OnlineActorsPort&, OnlineInventoryPort&, int32_t, bool,
          Platform::AssetRef<World::WarriorSkillData>, int32_t>
      Skills;
  // (document, walker, session, inventory, race)
  Factory<OnlineShopPort, Element&, World::WorldWalker&, OnlineSession&, OnlineInventoryPort&, int32_t> Shop;
  // (document, session)
  Factory<OnlineQuestsPort, Element&, OnlineSession&> Quests;
  // (document, session, own name provider)
  Factory<OnlineChatPort, Element&, OnlineSession&, std::function<std::string()>> Chat;
  // (document, session, inventory, actors)
  Factory<OnlineExchangePort, Element&, OnlineSession&, OnlineInventoryPort&, OnlineActorsPort&> Exchange;
  // Touch only. (document, inventory, session, walker object, canOpen)
  Factory<OnlineStoragePort, Element&, OnlineInventoryPort&, OnlineSession&, Transform&, Predicate> Storage;
  Factory<OnlineCubePort, Element&, OnlineInventoryPort&, OnlineSession&, Transform&, Predicate> Cube;
  // Touch only. (document, inventory, session)
  Factory<OnlineChestPort, Element&, OnlineInventoryPort&, OnlineSession&> Chest;
  // Touch only. (document, actors, inventory, session)
  Factory<OnlineMobDropsPort, Element&, OnlineActorsPort&, OnlineInventoryPort&, OnlineSession&> MobDrops;
  // Touch only. (document, session, inventory, race, canOpen)
  Factory<OnlinePremiumShopPort, Element&, OnlineSession&, OnlineInventoryPort&, int32_t, Predicate> PremiumShop;
  // Touch only. (document, session, own name, canSocial, the guild's gold: the bag's Vode)
  Factory<OnlineGuildPort, Element&, OnlineSession&, std::string, Predicate, std::function<int64_t()>> Guild;
  // Touch only. (document, inventory, session, canSocial)
  Factory<OnlineSwitchbotPort, Element&, OnlineInventoryPort&, OnlineSession&, Predicate> Switchbot;
  Factory<OnlineGiftsPort, Element&, OnlineInventoryPort&, OnlineSession&, Predicate> Gifts;
  // Touch only. (document, inventory, session, local player, canSocial)
  Factory<OnlinePlayerShopsPort, Element&, OnlineInventoryPort&, OnlineSession&, World::WarriorPlayer&, Predicate>
      PlayerShops;
  // Touch only. (document, inventory, session, walker object, canSocial)
  Factory<OnlineAlchemyPort, Element&, OnlineInventoryPort&, OnlineSession&, Transform&, Predicate> Alchemy;
  // Touch only. (document, local player, session, available, the mount seal's item number, refreshHeldWeapons)
  Factory<OnlinePonyPort, Element&, World::WarriorPlayer&, OnlineSession&, Predicate, std::function<int32_t()>,
          Action>
      Pony;
  // (document, session, chat, canSocial)
  Factory<OnlineFriendsPort, Element&, OnlineSession&, OnlineChatPort&, Predicate> Friends;
  // (document, session, actors, chat, own vid, own name, canSocial, the account's known party names)
  Factory<OnlinePartyPort, Element&, OnlineSession&, OnlineActorsPort&, OnlineChatPort&, uint32_t, std::string,
          Predicate, std::map<uint32_t, std::string>&>
      Party;
  // (document, map, walker object, actors, quests)
  Factory<OnlineMinimapPort, Element&, World::WorldMap&, Transform&, OnlineActorsPort&, OnlineQuestsPort&> Minimap;
  // (document, actors, session, chat, exchange, friends, party, guild or null, canSocial)
  Factory<OnlinePlayerActionsPort, Element&, OnlineActorsPort&, OnlineSession&, OnlineChatPort&, OnlineExchangePort&,
          OnlineFriendsPort&, OnlinePartyPort&, OnlineGuildPort*, Predicate>
      PlayerActions;
  // (document, map, walker, inventory, session, chat, own vid, canFish, cancelApproach)
  Factory<OnlineFishingPort, Element&, World::WorldMap&, World::WorldWalker&, OnlineInventoryPort&, OnlineSession&,
          OnlineChatPort&, uint32_t, Predicate, Action>
      Fishing;
  // (document, walker, inventory, actors, session, own vid)
  Factory<OnlineMiningPort, Element&, World::WorldWalker&, OnlineInventoryPort&, OnlineActorsPort&, OnlineSession&,
          uint32_t>
      Mining;
};

}  // namespace Kelvox::Network
