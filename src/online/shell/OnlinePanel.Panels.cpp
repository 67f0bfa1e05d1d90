// The online panel's world entry builds every feature panel in a fixed order (each one's readers after it) and
// wires the panels' callbacks to one another. The hooks reach the other panels through the panel's own fields,
// so a hook called while the world is being left finds a missing panel instead of a freed one.

#include <fmt/format.h>

#include "content/GameText.h"
#include "online/shell/OnlinePanel.Calls.h"
#include "online/shell/OnlinePanel.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Label.h"
#include "world/WarriorPlayer.h"
#include "world/WorldWalker.h"

namespace Kelvox::Network {

// Prefers the name shown on the label and falls back to the selected character's name while the
// label is missing or empty.
std::string OnlinePanel::ChatPlayerName() const {
  if (document_) {
    if (auto* label = document_->Find<Platform::Label>(PlayerNameLabel); label != nullptr && !label->Text().empty()) {
      return label->Text();
    }
  }
  return selectedName_;
}

// Create falls back to a port's Null, so those panels can be dereferenced right away; Construct
// gives a null pointer when a constructor throws, so its results need a test. A panel passed by
// reference to another must be created before it.
void OnlinePanel::CreatePanels(const Position& position,
                               const Platform::AssetRef<World::PlayableWarriorProfile>& profile) {
  // Panel factories set on this object take precedence over the process-wide set.
  const WorldPanels& made = panels_ != nullptr ? *panels_ : WorldPanels::Process();
  Platform::Element& document = *document_;
  // The document, session, map, walker and local player are dereferenced without a test, so all
  // must be set before this is called.
  OnlineSession& session = *session_;
  World::WorldMap& map = *map_;
  World::WorldWalker& walker = *walker_;
  Platform::SceneObject& body = walker.Object();
  World::WarriorPlayer& local = *LocalPlayer();
  const std::string ownName = position.Name.empty() ? selectedName_ : position.Name;
  const int32_t race = position.Race;

  textTail_ = Create(Slot::TextTail, made.TextTail, body, document, ownName, selectedLevel_);

  // The callback holds its own reference to the player and tests it, so a death reported after the
  // player object is gone does nothing.
  OnlineLife::Player lifePlayer{Platform::Ref<Platform::SceneObject>(&body),
                                [player = Platform::Ref<World::WarriorPlayer>(&local)](bool dead) {
                                  if (player) player->SetDead(dead);
                                }};
  life_ = Construct<OnlineLife>(Slot::Life, document, std::move(lifePlayer), session, selectedLevel_);

  actors_ = Create(Slot::Actors, made.Actors, document, map, walker, session, ownVid_);

  // The actors come first because this callback reaches them. It looks up actors_ at each call
  // instead of keeping a reference, as do the hooks below.
  inventory_ = Create(Slot::Inventory, made.Inventory, document, map, walker, session,
                      std::function<void()>([this] {
                        if (actors_) actors_->CancelApproach();
                      }),
                      touch_);
  // Set for touch only; otherwise the hook stays empty. An id of 0 with an empty name means no NPC
  // is under the point.
  if (touch_) {
    inventory_->NpcUnderPointer = [this](Platform::Vec2 screen) {
      return actors_ ? actors_->NpcAt(screen) : std::pair<uint32_t, std::string>{0, {}};
    };
  }
  // Actors and inventory need each other, and the actors are built first, so the inventory is
  // handed to them afterwards.
  actors_->SetQuestInventory(*inventory_);
  actors_->HeldWeaponFactory = [this](int32_t item, Platform::SceneObject& bone) -> Platform::SceneObject* {
    return inventory_ ? inventory_->CreateHeldWeapon(item, bone) : nullptr;
  };

  // A profile that is not loaded gives the skills an empty data reference instead of stopping
  // world entry.
  const World::PlayableWarriorProfile* found = profile.Get();
  skills_ = Create(Slot::Skills, made.Skills, document, session, *actors_, *inventory_, position.SkillGroup, touch_,
                   found != nullptr ? found->skills : Platform::AssetRef<World::WarriorSkillData>(), race);

  // The shop knows vendors by id only; the two hooks below fetch their names from the actors,
  // answering an empty name or none once those are gone.
  shop_ = Create(Slot::Shop, made.Shop, document, walker, session, *inventory_, race);
  shop_->VendorName = [this](uint32_t vid) { return actors_ ? actors_->NameOf(vid) : std::string(); };
  shop_->PlayerStoreName = [this](uint32_t vid) {
    return actors_ ? actors_->ShopName(vid) : std::optional<std::string>();
  };

  experience_ = Construct<OnlineExperience>(Slot::Experience, document, touch_);

  quests_ = Create(Slot::Quests, made.Quests, document, session);
  quests_->Map = map_.Get();
  quests_->Player = &body;
  // Quest targets are looked up on each call, so a moving actor's current anchor is used and a
  // missing registry gives none.
  quests_->TargetAnchor = [this](uint32_t vid) {
    return actors_ ? actors_->QuestAnchor(vid) : std::optional<Platform::Vec3>();
  };

  affects_ = Construct<OnlineAffects>(Slot::Affects, document);

  chat_ = Create(Slot::Chat, made.Chat, document, session, std::function<std::string()>([this] {
                   return ChatPlayerName();
                 }));
  chat_->ChatAnchor = [this](uint32_t vid) -> std::optional<Platform::Vec3> {
    // The own character's anchor comes from its text tail, every other actor's from the registry.
    // ownVid_ is read at call time, so a later change is followed.
    if (vid == ownVid_) return textTail_ ? textTail_->Anchor() : std::nullopt;
    return actors_ ? actors_->ChatAnchor(vid) : std::nullopt;
  };
  chat_->IsPlayerActor = [this](uint32_t vid) { return actors_ && actors_->IsPlayerActor(vid); };
  chat_->ItemName = [this](int32_t item) { return inventory_ ? inventory_->ItemName(item) : std::string(); };
  chat_->InspectItem = [this](int32_t item, std::shared_ptr<const ItemDetails> details) {
    // The shared details are moved on to the inventory, so a callback without an inventory simply
    // drops them.
    if (inventory_) {
      inventory_->InspectItem(item, 1, std::move(details), nullptr, GameText::T(SharedItemNote), std::nullopt, {});
    }
  };
  // Closes the loop for server text: the chat passes it to HandleServerCommand, which offers it to
  // the panels and may call back into the actors.
  chat_->ServerCommand = [this](std::string_view text) { HandleServerCommand(text); };

  // Reads inventory, skills and quests by reference, hence its place after all three. If it
  // throws, character_ stays null and Guard skips its commands.
  character_ = Construct<OnlineCharacter>(Slot::Character, document, session, *inventory_, *skills_, *quests_,
                                          ownName, selectedLevel_, PortraitName(race));

  exchange_ = Create(Slot::Exchange, made.Exchange, document, session, *inventory_, *actors_);
  // Set after the exchange exists, since the exchange itself takes the inventory. False means the
  // item was not offered, which is also the answer without an exchange.
  inventory_->SetSelectForAction(
      [this](int32_t cell, int32_t item) { return exchange_ && exchange_->OfferInventoryItem(cell, item); });

  // Must come before WirePanels and the player actions, because both look at guild_, which exists
  // only if this ran.
  if (touch_) CreateTouchPanels(position, ownName);

  auto canSocial = [this] { return CanSocial(); };
  friends_ = Create(Slot::Friends, made.Friends, document, session, *chat_, std::function<bool()>(canSocial));

  party_ = Create(Slot::Party, made.Party, document, session, *actors_, *chat_, ownVid_, ownName,
                  std::function<bool()>(canSocial), PartyNames());
  // The party is built after the actors it uses, so they learn of membership through this hook;
  // without a party, everyone counts as a non-member.
  actors_->IsPartyMember = [this](uint32_t vid) { return party_ && party_->IsMember(vid); };

  minimap_ = Create(Slot::Minimap, made.Minimap, document, map, body, *actors_, *quests_);
  // Needs the minimap just created, which it dereferences, and the guild if touch made one.
  WirePanels();

  // Takes the guild as a pointer, null without touch controls, unlike the references beside it.
  playerActions_ = Create(Slot::PlayerActions, made.PlayerActions, document, *actors_, session, *chat_, *exchange_,
                          *friends_, *party_, guild_.get(), std::function<bool()>(canSocial));

  fishing_ = Create(Slot::Fishing, made.Fishing, document, map, walker, *inventory_, session, *chat_, ownVid_,
                    std::function<bool()>([this] { return CanFish(); }), std::function<void()>([this] {
                      if (actors_) actors_->CancelApproach();
                    }));

  mining_ = Create(Slot::Mining, made.Mining, document, walker, *inventory_, *actors_, session, ownVid_);
}

// Without touch controls this is not called and these fields stay null, which Guard, Ask and the
// hooks all allow for. It relies on the actors and inventory already made by CreatePanels.
void OnlinePanel::CreateTouchPanels(const Position& position, const std::string& ownName) {
  const WorldPanels& made = panels_ != nullptr ? *panels_ : WorldPanels::Process();
  Platform::Element& document = *document_;
  OnlineSession& session = *session_;
  Platform::SceneObject& body = walker_->Object();
  World::WarriorPlayer& local = *LocalPlayer();
  OnlineInventoryPort& inventory = *inventory_;
  const int32_t race = position.Race;
  // Both conditions are evaluated whenever a panel asks, not once at creation. Storage and cube
  // use the service rule, the later panels mostly the social one.
  auto canOpen = std::function<bool()>([this] { return CanOpenService(); });
  auto canSocial = std::function<bool()>([this] { return CanSocial(); });

  storage_ = Create(Slot::Storage, made.Storage, document, inventory, session, body, canOpen);
  cube_ = Create(Slot::Cube, made.Cube, document, inventory, session, body, canOpen);
  chest_ = Create(Slot::Chest, made.Chest, document, inventory, session);
  mobDrops_ = Create(Slot::MobDrops, made.MobDrops, document, *actors_, inventory, session);
  // The inventory exists before the chest, so it gets this hook once the chest is built.
  inventory_->ChestContents = [this](int32_t cell) {
    if (chest_) chest_->Open(cell);
  };

  options_ = Construct<OnlineOptions>(Slot::Options, document, session, local);
  premium_ = Create(Slot::PremiumShop, made.PremiumShop, document, session, inventory, race,
                    std::function<bool()>([this] { return CanOpenPremiumShop(); }));
  // The guild reads the gold through a callback, so it sees the current amount, or 0 once the
  // inventory is gone.
  guild_ = Create(Slot::Guild, made.Guild, document, session, ownName, canSocial,
                  std::function<int64_t()>([this] { return inventory_ ? inventory_->GoldAmount() : 0; }));
  actors_->IsWarOpponent = [this](uint32_t guild) { return guild_ && guild_->AtWarWith(guild); };

  switchbot_ = Create(Slot::Switchbot, made.Switchbot, document, inventory, session, canSocial);
  gifts_ = Create(Slot::Gifts, made.Gifts, document, inventory, session, canSocial);
  playerShops_ = Create(Slot::PlayerShops, made.PlayerShops, document, inventory, session, local, canSocial);
  alchemy_ = Create(Slot::Alchemy, made.Alchemy, document, inventory, session, body, canSocial);
  pony_ = Create(Slot::Pony, made.Pony, document, local, session, canSocial, std::function<int32_t()>([this] {
                   if (!inventory_) return 0;
                   // The mount seal's cell is counted from the end of the bag: with 90 bag cells
                   // and a position of 7 it would be 97. The size is read at each call, so a
                   // change in bag size moves the cell along.
                   const int32_t cell = inventory_->InventorySize() + OnlineInventoryPort::MountSealPosition;
                   return inventory_->ItemAt(cell).ItemNumber;
                 }),
                 std::function<void()>([this] {
                   if (inventory_) inventory_->RefreshHeldWeapons();
                 }));
}

// The minimap's hooks, the guild's with it, and the quest dialog's two hooks on the registry.
void OnlinePanel::WirePanels() {
  // Returns the field's current value, so joining or leaving a guild needs no new wiring.
  minimap_->OwnGuild = [this] { return ownGuild_; };
  minimap_->ResolveGuildName = [this](uint32_t guild) -> std::optional<std::string> {
    const auto found = guildNames_.find(guild);
    // A guild whose name has not arrived yet gives none, which keeps it distinct from an empty
    // name.
    if (found == guildNames_.end()) return std::nullopt;
    return found->second;
  };
  // Links guild and minimap in both directions through callbacks, and only when touch controls
  // created a guild panel.
  if (guild_) {
    guild_->SetLandAtlas([this] { return minimap_ && minimap_->HasGuildPlots(); },
                         [this] {
                           if (minimap_) minimap_->ShowGuildPlots();
                         });
    guild_->ConfigureBuilding(*inventory_, *map_, *walker_, [this](Platform::Vec3 point) {
      // Without a minimap the answer is an all-zero plot, the same value OwnPlotAt gives for a
      // point outside the own land.
      return minimap_ ? minimap_->OwnPlotAt(point) : GuildPlot{};
    });
    actors_->GuildBuildingShown = [this](int32_t race, Platform::Vec3 point) {
      if (guild_) guild_->BuildingShown(race, point);
    };
  }
  // The actors are older than the minimap and the quest journal's other reader, so quest commands
  // reach both through hooks set at the end.
  actors_->QuestMapCommand = [this](std::string_view command, float x, float y) {
    if (minimap_) minimap_->QuestSignal(command, x, y);
  };
  actors_->QuestJournalCommand = [this](const QuestInstruction& instruction) {
    // The premium shop sees each instruction first; one it takes never reaches the quest journal.
    // If neither panel exists the instruction is dropped.
    if (premium_ && premium_->ReceiveQuestLetter(instruction)) return;
    if (quests_) quests_->ReceiveScript(instruction);
  };
}

}  // namespace Kelvox::Network
