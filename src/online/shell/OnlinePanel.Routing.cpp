// The online panel's world events: each reaches the panels in a fixed order, some stop on the way, and the
// player's own ones move the name plate, the guild and the player. Nothing here allocates on the way through.

#include <cmath>
#include <span>

#include "content/GameText.h"
#include "online/shell/OnlinePanel.Calls.h"
#include "online/shell/OnlinePanel.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "world/MapPicker.h"
#include "world/MobileControls.h"
#include "world/OriginalMapAudio.h"
#include "world/WorldMap.h"
#include "world/WorldWalker.h"

namespace Kelvox::Network {

namespace {

// RouteOwnWorld gives an event with this all-ones id to the Life panel, as it does with id 0, but
// does not treat it as the player's own in RouteLocalPlayer.
constexpr uint32_t NoActor = 0xFFFFFFFFu;

}  // namespace

// The panels outlive this call: they stay until the next entry or LeaveOwnWorld disposes of them,
// and TickOwnWorld goes on ticking them. Clearing inWorld_ is what holds things still, because
// RouteOwnWorld then drops events and WalkerPauseWanted keeps asking for the pause.
void OnlinePanel::Warp() {
  inWorld_ = false;
  if (walker_ != nullptr) walker_->SetPaused(true);
  Guard(Slot::Actors, Call::Receive, actors_.get(), [](auto& p) { p.CancelApproach(); });
  if (auto* touch = TouchControls()) {
    touch->Reset();
    touch->SetWorld(false);
  }
  SetStatus(GameText::T(LoadingMapText));
}

// Takes one world event through the panels. The early returns are part of the contract: a panel
// placed after one of them does not see that kind, so moving a line across a return changes what
// the panel receives.
void OnlinePanel::RouteOwnWorld(const WorldEvent& event) {
  if (event.Kind == WorldKind::Warp) {
    Warp();
    return;
  }
  // Between a warp and the next entry everything but another Warp is dropped here, so the old
  // map's panels hear nothing meant for the new one.
  if (!inWorld_) return;
  constexpr Call Receive = Call::Receive;
  // The premium shop is asked twice before the others, and a yes to either question consumes the
  // event: chat, quests and the rest do not get it.
  if (Ask(Slot::PremiumShop, Receive, premium_.get(), [&](auto& p) { return p.ReceiveDialog(event); })) return;
  if (Ask(Slot::PremiumShop, Receive, premium_.get(), [&](auto& p) { return p.ReceiveQuest(event); })) return;
  if (event.Kind == WorldKind::Pvp) {
    Guard(Slot::Actors, Receive, actors_.get(), [&](auto& p) { p.Receive(event); });
    return;
  }

  // Copied once, so that all panels and the test for the player's own events compare with the same
  // id, even if a handler ends the world and LeaveOwnWorld sets ownVid_ to 0.
  const uint32_t own = ownVid_;
  Guard(Slot::Chat, Receive, chat_.get(), [&](auto& p) { p.Receive(event, own); });
  Guard(Slot::Experience, Receive, experience_.get(), [&](auto& p) { p.Receive(event, own); });
  Guard(Slot::Quests, Receive, quests_.get(), [&](auto& p) { p.Receive(event); });
  Guard(Slot::Affects, Receive, affects_.get(), [&](auto& p) { p.Receive(event, own); });
  Guard(Slot::Exchange, Receive, exchange_.get(), [&](auto& p) { p.Receive(event); });
  Guard(Slot::Fishing, Receive, fishing_.get(), [&](auto& p) { p.Receive(event); });
  Guard(Slot::Mining, Receive, mining_.get(), [&](auto& p) { p.Receive(event); });
  Guard(Slot::Friends, Receive, friends_.get(), [&](auto& p) { p.Receive(event); });
  Guard(Slot::Party, Receive, party_.get(), [&](auto& p) { p.Receive(event); });

  if (event.Kind == WorldKind::GuildLand) {
    // An event without land data becomes an empty list, so the minimap is still called and is told
    // of no plots.
    const std::span<const GuildPlot> plots = event.Land ? std::span<const GuildPlot>(*event.Land) : std::span<const GuildPlot>();
    Guard(Slot::Minimap, Receive, minimap_.get(), [&](auto& p) { p.ReceiveGuildLand(plots); });
    Guard(Slot::Guild, Receive, guild_.get(), [](auto& p) { p.RefreshLandAtlas(); });
    return;
  }
  if (event.Kind == WorldKind::GuildName) {
    // The name is stored before RefreshGuild runs, because RefreshGuild looks it up in this map. A
    // second name for the same guild replaces the first.
    guildNames_.insert_or_assign(event.GuildId, event.Text);
    Guard(Slot::Guild, Receive, guild_.get(), [&](auto& p) { p.GuildName(event.GuildId, event.Text); });
    Guard(Slot::Minimap, Receive, minimap_.get(), [&](auto& p) { p.GuildLandNameChanged(event.GuildId); });
    if (event.GuildId == ownGuild_) RefreshGuild();
    return;
  }

  const bool mine = event.Vid == own;
  // Id 0 counts as the player here. With own id 5, events for 0 and 5 go to RouteLocalPlayer and
  // one for 9 does not; the event for 0 still reaches Actors again at the end, since it is not
  // equal to the own id.
  if (event.Vid == 0 || mine) RouteLocalPlayer(event);
  if (mine && event.Kind == WorldKind::Special) {
    if (auto* audio = World::OriginalMapAudio::Instance(); audio != nullptr && walker_ != nullptr) {
      audio->PlaySpecial(event.Type, walker_->Object().Position(), true);
    }
  }
  if (event.Vid == 0 || event.Vid == NoActor || mine) {
    Guard(Slot::Life, Receive, life_.get(), [&](auto& p) { p.Receive(event); });
  }
  // Asked right after the Life panel has had the event, so a death stops the walker now and not at
  // the next late tick.
  if (Dead() && walker_ != nullptr) walker_->SetPaused(true);

  Guard(Slot::Inventory, Receive, inventory_.get(), [&](auto& p) { p.Receive(event, own); });
  Guard(Slot::Storage, Receive, storage_.get(), [&](auto& p) { p.Receive(event); });
  Guard(Slot::Cube, Receive, cube_.get(), [&](auto& p) { p.Receive(event); });
  Guard(Slot::Chest, Receive, chest_.get(), [&](auto& p) { p.Receive(event); });
  Guard(Slot::MobDrops, Receive, mobDrops_.get(), [&](auto& p) { p.Receive(event); });
  Guard(Slot::Guild, Receive, guild_.get(), [&](auto& p) { p.Receive(event, own); });
  Guard(Slot::Switchbot, Receive, switchbot_.get(), [&](auto& p) { p.Receive(event); });
  Guard(Slot::PlayerShops, Receive, playerShops_.get(), [&](auto& p) { p.Receive(event, own); });
  Guard(Slot::Alchemy, Receive, alchemy_.get(), [&](auto& p) { p.Receive(event); });
  Guard(Slot::Pony, Receive, pony_.get(), [&](auto& p) { p.Receive(event, own); });
  Guard(Slot::Character, Receive, character_.get(), [&](auto& p) { p.Receive(event, own); });
  Guard(Slot::Skills, Receive, skills_.get(), [&](auto& p) { p.Receive(event, own); });
  Guard(Slot::Shop, Receive, shop_.get(), [&](auto& p) { p.Receive(event); });

  // Actors already had the player's own events through ReceiveLocalPlayer, so its general Receive
  // gets them only for Fly. Events of other ids all go there.
  if (mine) {
    // For the own id, Add and Sync bring the server's idea of where the player stands. This can
    // disconnect and dispose of the panels, so the code after it must not count on a world.
    if (event.Kind == WorldKind::Add || event.Kind == WorldKind::Sync) CorrectPosition({event.X, event.Y});
    // The correction may have ended the world.
    if (inWorld_ && Dead()) CancelPickupApproach();
    if (event.Kind == WorldKind::Fly) {
      Guard(Slot::Actors, Receive, actors_.get(), [&](auto& p) { p.Receive(event); });
    }
  } else {
    Guard(Slot::Actors, Receive, actors_.get(), [&](auto& p) { p.Receive(event); });
  }
}

void OnlinePanel::RouteLocalPlayer(const WorldEvent& event) {
  // Actors goes before the name plate, because the Appearance case reads the PK mode back from
  // that panel and not from the event.
  Guard(Slot::Actors, Call::Receive, actors_.get(), [&](auto& p) { p.ReceiveLocalPlayer(event); });
  OriginalPlayerTextTailPort* plate = textTail_.get();
  switch (event.Kind) {
    case WorldKind::Appearance:
      // Only a record changes the plate; without one the rest of this path is skipped.
      if (!event.Appearance) return;
      Guard(Slot::TextTail, Call::Receive, plate, [&](auto& p) {
        p.SetPvpMode(actors_ ? actors_->PkMode() : 0);
      });
      return;
    case WorldKind::Level:
      Guard(Slot::TextTail, Call::Receive, plate, [&](auto& p) { p.SetLevel(event.Value); });
      return;
    case WorldKind::Name:
      // A Name event brings the level and the guild along with the name, so this one case updates
      // all three.
      Guard(Slot::TextTail, Call::Receive, plate, [&](auto& p) {
        p.SetName(event.Text);
        p.SetLevel(event.Value);
      });
      // Must be set before RefreshGuild, which works from this field alone; 0 stands for no guild.
      ownGuild_ = event.GuildId;
      RefreshGuild();
      return;
    case WorldKind::Guild:
      ownGuild_ = event.GuildId;
      RefreshGuild();
      return;
    default:
      return;
  }
}

// Ends in one of four ways: the gap is small and nothing happens, the walker is moved, the map
// throws and MapFailed runs, or the point has no place on this map and the session is closed.
void OnlinePanel::CorrectPosition(Platform::Vec2Int point) {
  if (!inWorld_ || map_ == nullptr || walker_ == nullptr) return;
  try {
    const Platform::Vec2Int here = map_->ToServer(walker_->Object().Position());
    // Widened before subtracting and squaring: a gap of 60000 squares to 3600000000, which is more
    // than a 32-bit int can hold.
    const int64_t dx = int64_t{point.x} - here.x;
    const int64_t dy = int64_t{point.y} - here.y;
    // Squares are compared, which avoids a root. A gap of exactly the tolerance is still left
    // alone.
    if (dx * dx + dy * dy <= CorrectionTolerance * CorrectionTolerance) return;
    if (walker_->PlaceAtServer(point)) {
      // Both marks move with the walker, so UploadPosition does not take the server's own
      // correction for a step of the player and send it back as movement.
      lastSample_ = lastSent_ = point;
      return;
    }
  } catch (const Platform::Error& error) {
    Platform::Log::Warning(fmt::format("The map could not take the server's correction ({}).", error.TypeName()));
    MapFailed();
    return;
  }
  Disconnect(GameText::T(MovedOffMapText));
  Show(true);
}

void OnlinePanel::RefreshGuild() {
  // Three results are possible: no value without a guild, UnnamedGuild while the id is known but
  // its name has not arrived, and the real name. With guild 12 and no entry the placeholder is
  // shown first; the later GuildName event for 12 brings the route back here and replaces it.
  std::optional<std::string_view> name;
  if (ownGuild_ != 0) {
    const auto found = guildNames_.find(ownGuild_);
    name = found != guildNames_.end() ? std::string_view(found->second) : UnnamedGuild;
  }
  // Own name and guild events come often and mostly change nothing: the plates hear only of a change.
  if (shownGuild_.has_value() == name.has_value() && (!name || *shownGuild_ == *name)) return;
  // The view points into guildNames_ or at a constant, so an owned copy is kept for the comparison
  // at the next call.
  shownGuild_ = name ? std::optional<std::string>(*name) : std::nullopt;
  Guard(Slot::TextTail, Call::Receive, textTail_.get(), [&](auto& p) { p.SetGuild(shownGuild_); });
  Guard(Slot::Character, Call::Receive, character_.get(), [&](auto& p) { p.SetGuild(shownGuild_); });
}

}  // namespace Kelvox::Network
