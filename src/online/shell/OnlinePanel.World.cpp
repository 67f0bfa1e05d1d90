// The online panel's own world: entry (placement, travel or refusal), the disposal of the panels, leaving, and
// the port that hands the panel's drain to all of it.

#include <fmt/format.h>

#include <new>
#include <typeinfo>

#include "content/GameText.h"
#include "content/PatchContent.h"
#include "online/shell/OnlinePanel.Calls.h"
#include "online/shell/OnlinePanel.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Element.h"
#include "world/MapPicker.h"
#include "world/MobileControls.h"
#include "world/OriginalMapAudio.h"
#include "world/PracticeTarget.h"
#include "world/WarriorPlayer.h"
#include "world/WorldMap.h"
#include "world/WorldWalker.h"

namespace Kelvox::Network {

// Joins the port interface to the panel that owns it, so the panel's drain can drive its own world
// and a replacement given to SetWorld in the same way. The session handed to Enter is ignored,
// because the panel already holds it in session_.
class OnlinePanel::OwnWorld final : public OnlineWorldPort {
 public:
  explicit OwnWorld(OnlinePanel& panel) : panel_(&panel) {}

  void Enter(const Position& position, const std::shared_ptr<OnlineSession>& /*session*/) override {
    panel_->EnterOwnWorld(position);
  }
  void Receive(const WorldEvent& event) override { panel_->RouteOwnWorld(event); }
  void InitialWorldApplied() override {
    // Item notices are turned on only when the session reports its opening state as applied. The
    // test skips this if the world has been left by then.
    if (panel_->inWorld_) panel_->Guard(Slot::Inventory, Call::Receive, panel_->inventory_.get(), [](auto& p) {
      p.EnableItemNotices();
    });
  }
  void Clear() override { panel_->LeaveOwnWorld(); }
  void LateTick() override { panel_->TickOwnWorld(); }
  bool Contains(const Platform::Element& element) const override { return panel_->WorldContains(element); }
  void InvokeTouchCommand(World::MobileControls::Command command) override { panel_->RunTouchCommand(command); }
  bool InWorld() const override { return panel_->inWorld_; }

 private:
  // Not owned. The panel holds this port in world_, so the port is gone before the panel's memory
  // is.
  OnlinePanel* panel_;
};

// The constructor calls this while the panel is still being built, so OwnWorld's constructor may
// store the reference but must not use it.
std::unique_ptr<OnlineWorldPort> OnlinePanel::OwnWorldPort() { return std::make_unique<OwnWorld>(*this); }

// ---- What the port is told ----

void OnlinePanel::EnterWorld(const Position& position) { world_->Enter(position, session_); }

void OnlinePanel::ReceiveWorld(const WorldEvent& event) { world_->Receive(event); }

// The port is cleared first, while the names are still there for panels that are being disposed. A
// re-entry goes through EnterFully and keeps the guild names; they are dropped only here.
void OnlinePanel::ClearWorld() {
  world_->Clear();
  guildNames_.clear();
  selectedName_.clear();
  selectedLevel_ = 0;
  characterSelectUntil_ = 0;
}

// ---- Entry ----

std::string OnlinePanel::PortraitName(int race) {
  // The numbers follow RaceNames: 1 and 5 are the ninjas, so race 5 gives face_ninja_5. Race 0 and
  // everything outside 1 to 7 falls to face_warrior.
  switch (race) {
    case 1:
    case 5:
      return fmt::format("face_ninja_{}", race);
    case 2:
    case 6:
      return fmt::format("face_sura_{}", race);
    case 3:
    case 7:
      return fmt::format("face_shaman_{}", race);
    case 4:
      return "face_warrior_female";
    default:
      return "face_warrior";
  }
}

// Show follows because Disconnect leaves a closed panel closed on the desktop, and the player
// would not see the reason.
void OnlinePanel::MapFailed() {
  Disconnect(GameText::T(MapUnavailableText));
  Show(true);
}

// Refuses, places or travels. The race is checked first, before anything in the scene is touched;
// the player is then placed on the current map if possible, and otherwise sent to the map that
// fits the position. Every refusal ends the session.
void OnlinePanel::EnterOwnWorld(const Position& position) {
  characterSelectUntil_ = 0;
  const int race = position.Race;
  Platform::AssetRef<World::PlayableWarriorProfile> profile = World::PlayableWarriorProfile::Find(race);
  const World::PlayableWarriorProfile* found = profile.Get();
  // Race 0 passes without a profile. Any other race needs a profile with both its visual and its
  // skills, or the entry is refused.
  if (race != 0 && (found == nullptr || found->visual.Get() == nullptr || found->skills.Get() == nullptr)) {
    Disconnect(GameText::T(RaceUnavailableText));
    Show(true);
    return;
  }
  // The music is set before it is known whether the player stays on this map, so it is also set
  // when travel follows. An empty name is passed as no music.
  if (auto* audio = World::OriginalMapAudio::Instance()) {
    audio->SetFieldMusic(position.Music.empty() ? std::nullopt : std::optional<std::string_view>(position.Music),
                         position.MusicVolume);
  }
  // EnterFully and TravelTo use these pointers without testing them, so this check has to stay
  // ahead of both.
  if (!session_ || map_ == nullptr || walker_ == nullptr || LocalPlayer() == nullptr) {
    Platform::Log::Warning("The online panel has no session, map, walker or local player to enter the world with.");
    MapFailed();
    return;
  }

  const Platform::Vec2Int point{position.X, position.Y};
  std::optional<OnlineWorldTravel::MapEntry> destination;
  bool placed = false;
  try {
    destination = OnlineWorldTravel::Find(position);
    // True only if a destination was found and it is the map already loaded. Only then is the
    // map's region aligned to the entry, and this happens before PlaceAtServer is given server
    // coordinates.
    const bool here = destination && destination->name == map_->MapName();
    if (here) {
      Platform::AssetRef<Platform::TextAsset> collision;
      if (!destination->collision.empty()) collision = PatchContent::Load<Platform::TextAsset>(destination->collision);
      map_->AlignOnlineRegion({destination->x, destination->y}, std::move(collision));
    }
    // An entry with index 7 that belongs to another map skips placement and goes straight to
    // TravelTo. With index 0, or with no destination found, placement is tried here first.
    if (here || !destination || position.MapIndex <= 0) {
      placed = walker_->PlaceAtServer(point);
      // Without a positive index the destination is looked up again, now by the point itself. With
      // a positive index the first answer stands; if that is the current map, TravelTo refuses it
      // and MapFailed follows.
      if (!placed && position.MapIndex < 1) destination = OnlineWorldTravel::Find(point, map_->MapName());
    }
  } catch (const Platform::Error& error) {
    // A broken map mask: the world cannot be entered here, and nothing may leave the frame.
    Platform::Log::Warning(fmt::format("The map could not place the entering player ({}).", error.TypeName()));
    MapFailed();
    return;
  }
  if (placed) {
    EnterFully(position, std::move(profile));
    return;
  }
  if (!TravelTo(position, destination)) MapFailed();
}

bool OnlinePanel::TravelTo(const Position& position, const std::optional<OnlineWorldTravel::MapEntry>& destination) {
  // Placement on the current map has already been tried when the destination is that map, so
  // travelling to it again would lead nowhere.
  if (!destination || destination->name == map_->MapName()) return false;
  // A warp's panels still hold the session by reference: they go before the session does.
  DisposePanels();
  // The walker's callbacks point into this panel, so they are withdrawn before the session is
  // handed on.
  walker_->SetOnline(false, {}, {}, {});
  // The name, level and identity travel with the session; AdoptWorldSession takes the same values
  // at the other end. If this returns false the panels are already gone, and the caller must end
  // the session.
  if (!OnlineWorldTravel::Begin(session_, position, selectedName_, selectedLevel_, socialIdentity_, destination)) {
    return false;
  }
  ReleaseRosterPreview();
  inWorld_ = false;
  walker_->SetPaused(true);
  if (auto* touch = TouchControls()) touch->SetWorld(false);
  SetStatus(GameText::T(LoadingMapText));
  return true;
}

void OnlinePanel::EnterFully(const Position& position, Platform::AssetRef<World::PlayableWarriorProfile> profile) {
  // After a warp the old panels still exist, so they go before their replacements are made.
  DisposePanels();
  World::WarriorPlayer& local = *LocalPlayer();
  local.SelectRace(position.Race, profile);
  if (document_) {
    // Only the first element with the portrait class gets the picture.
    for (Platform::Element* element : document_->Query<Platform::Element>()) {
      if (!element->HasClass(PortraitClass)) continue;
      element->InlineStyle().backgroundImage = PatchContent::Load<Platform::Texture>(
          fmt::format("{}{}", PortraitPrefix, PortraitName(position.Race)));
      break;
    }
  }
  // Two flags, because they end at different times: a warp clears inWorld_, while sceneInWorld_
  // stays set until LeaveOwnWorld has put the scene back.
  sceneInWorld_ = true;
  inWorld_ = true;
  ownVid_ = position.Vid;
  // The guild comes only with later Name and Guild events. Forgetting what was shown makes
  // RefreshGuild compare with the new panels and not with those just disposed of.
  ownGuild_ = 0;
  shownGuild_.reset();
  CreatePanels(position, profile);
  if (auto* touch = TouchControls()) touch->SetWorld(true);
  // The three callbacks capture this panel, so SetOnline(false) has to be called before the panel
  // goes; LeaveOwnWorld and TravelTo both do it.
  walker_->SetOnline(
      true, [this](Platform::Vec2 screen) { return ClickActor(screen); },
      [this](bool pressed) { AttackActor(pressed); }, [this] { CancelPickupApproach(); });
  if (target_) target_->Object().SetActive(false);
  wasMoving_ = false;
  // The marks start at the server's point, so the first upload sends nothing if the walker still
  // stands there.
  lastSample_ = lastSent_ = {position.X, position.Y};
  nextSend_ = Now();
  if (toggle_) toggle_->SetText(GameText::T(DisconnectText));
  // inWorld_ must already be true here: outside the world, hiding the panel stops the music that
  // EnterOwnWorld has just set.
  Show(false);
  // Comes last, so the session is told of readiness only when the panels that take its events have
  // been made.
  session_->SetWorldReady();
}

// ---- Leaving ----

void OnlinePanel::DisposePanels() {
  // Works in two passes: Dispose is called on all panels while their neighbours still exist, and
  // only then are they destroyed. Running it again with no panels left is harmless, as resetting
  // an empty pointer does nothing, so entry, travel and leaving can all call it.
  auto dispose = [this](Slot slot, auto& field) {
    Guard(slot, Call::Dispose, field.get(), [](auto& p) { p.Dispose(); });
  };
  dispose(Slot::Minimap, minimap_);
  dispose(Slot::Fishing, fishing_);
  dispose(Slot::Mining, mining_);
  dispose(Slot::Character, character_);
  dispose(Slot::PlayerActions, playerActions_);
  dispose(Slot::Friends, friends_);
  dispose(Slot::Party, party_);
  dispose(Slot::Exchange, exchange_);
  dispose(Slot::Actors, actors_);
  dispose(Slot::Life, life_);
  dispose(Slot::Shop, shop_);
  dispose(Slot::Storage, storage_);
  dispose(Slot::PremiumShop, premium_);
  dispose(Slot::Cube, cube_);
  dispose(Slot::Chest, chest_);
  dispose(Slot::MobDrops, mobDrops_);
  dispose(Slot::Guild, guild_);
  dispose(Slot::Switchbot, switchbot_);
  dispose(Slot::Gifts, gifts_);
  dispose(Slot::PlayerShops, playerShops_);
  dispose(Slot::Alchemy, alchemy_);
  dispose(Slot::Pony, pony_);
  dispose(Slot::Options, options_);
  dispose(Slot::Inventory, inventory_);
  dispose(Slot::Skills, skills_);
  dispose(Slot::TextTail, textTail_);
  dispose(Slot::Chat, chat_);
  dispose(Slot::Experience, experience_);
  dispose(Slot::Quests, quests_);
  dispose(Slot::Affects, affects_);
  // Panels hold their neighbours by reference: each goes before the panels it was made with.
  mining_.reset();
  fishing_.reset();
  playerActions_.reset();
  minimap_.reset();
  party_.reset();
  friends_.reset();
  pony_.reset();
  alchemy_.reset();
  playerShops_.reset();
  gifts_.reset();
  switchbot_.reset();
  guild_.reset();
  premium_.reset();
  options_.reset();
  mobDrops_.reset();
  chest_.reset();
  cube_.reset();
  storage_.reset();
  exchange_.reset();
  character_.reset();
  chat_.reset();
  affects_.reset();
  quests_.reset();
  experience_.reset();
  shop_.reset();
  skills_.reset();
  inventory_.reset();
  // From here on TickOwnWorld returns at once, since it tests this pointer before it ticks
  // anything.
  actors_.reset();
  life_.reset();
  textTail_.reset();
}

// Also runs when no world was entered, for example when a login fails. sceneInWorld_ then keeps it
// from touching the walker, the player's body and the practice target.
void OnlinePanel::LeaveOwnWorld() {
  DisposePanels();
  if (sceneInWorld_) {
    sceneInWorld_ = false;
    ownVid_ = 0;
    if (walker_ != nullptr) {
      // Undoes a pause left by a warp, a death or an open window, so the walker can move in the
      // preview.
      walker_->SetPaused(false);
      walker_->SetOnline(false, {}, {}, {});
      walker_->ResetPreview();
    }
    if (World::WarriorPlayer* local = LocalPlayer()) local->SelectRace(0, {});
    // The practice target returns only on the desktop; with touch controls Initialize hid it and
    // it stays hidden.
    if (!touch_ && target_) target_->Object().SetActive(true);
  }
  inWorld_ = false;
  if (auto* touch = TouchControls()) touch->SetWorld(false);
  ownGuild_ = 0;
  shownGuild_.reset();
}

// ---- Shared readings ----

World::MobileControls* OnlinePanel::TouchControls() const { return picker_ ? picker_->TouchControls() : nullptr; }

World::WarriorPlayer* OnlinePanel::LocalPlayer() const { return walker_ != nullptr ? walker_->Warrior() : nullptr; }

// Unscaled time, so slowing or stopping the game's clock does not change the spacing of the
// position uploads.
double OnlinePanel::Now() const { return Platform::Runtime::Current().Get<Platform::FrameTime>().UnscaledTime(); }

std::string_view OnlinePanel::SlotName(Slot slot) {
  // The texts must stand in the order of the Slot values. One too many does not compile, but a
  // missing one compiles and leaves an empty name at the end.
  static constexpr std::array<std::string_view, static_cast<size_t>(Slot::Count)> names{
      "name plate", "life",     "actors",  "inventory",  "skills",       "shop",   "experience", "quests",
      "buffs",      "chat",     "character sheet", "exchange", "storage", "cube", "chest",  "possible drops",
      "options",    "premium shop", "guild", "switchbot", "gifts",   "player shops", "alchemy", "mount",
      "friends",    "party",    "minimap", "player actions", "fishing", "mining"};
  return names[static_cast<size_t>(slot)];
}

void OnlinePanel::WarnThrow(Slot slot, Call call, const std::exception_ptr& error) const {
  // Gives each pair of panel and call its own bit. With the five calls named below, slot 2 and
  // call 1 give 2 * 5 + 1 = 11.
  const size_t bit = static_cast<size_t>(slot) * static_cast<size_t>(Call::Count) + static_cast<size_t>(call);
  // A tick can fail in every frame, so a pair is logged once. The same panel failing in another
  // call is still logged.
  if (warned_.test(bit)) return;
  warned_.set(bit);
  static constexpr std::array<std::string_view, static_cast<size_t>(Call::Count)> calls{"creation", "events", "tick",
                                                                                       "commands", "disposal"};
  std::string_view kind = "unknown error";
  // The exception is thrown again only to learn its type. The order matters: bad_alloc derives
  // from std::exception and has to be caught before it, and anything else keeps the text set
  // above.
  try {
    std::rethrow_exception(error);
  } catch (const Platform::Error& thrown) {
    kind = thrown.TypeName();
  } catch (const std::bad_alloc&) {
    kind = "out of memory";
  } catch (const std::exception&) {
    kind = "exception";
  } catch (...) {
  }
  Platform::Log::Warning(fmt::format("The {} panel failed in its {} ({}); {}.", SlotName(slot),
                                     calls[static_cast<size_t>(call)], kind,
                                     call == Call::Create ? "it is left out" : "further failures are not reported"));
}

}  // namespace Kelvox::Network
