// The online panel's late frame in the world: every panel's tick with what it may do now, the walker's pause,
// the automatic potions and loot, and the position upload. Nothing here allocates.

#include <cmath>

#include "online/shell/OnlinePanel.Calls.h"
#include "online/shell/OnlinePanel.h"
#include "platform/core/RoundHalfEven.h"
#include "platform/scene/SceneObject.h"
#include "protocol/OnlineSession.h"
#include "world/WorldMap.h"
#include "world/WorldWalker.h"

namespace Kelvox::Network {

// Turns a yaw into steps of 5 degrees, wrapped into 0 to DirectionCount - 1. Halves go to the even
// step: 7.5 degrees is 1.5 steps and 12.5 degrees is 2.5, and both give 2.
uint8_t OnlinePanel::Direction(float yawDegrees) {
  const double steps = Platform::RoundHalfEven(static_cast<double>(yawDegrees) / 5.0);
  // Tested before the cast, because converting NaN or an infinity to an integer is undefined in
  // C++.
  if (!std::isfinite(steps)) return 0;
  double turned = std::fmod(steps, static_cast<double>(DirectionCount));
  // fmod keeps the sign of its first argument: -10 degrees is step -2, which becomes
  // DirectionCount - 2.
  if (turned < 0) turned += DirectionCount;
  return static_cast<uint8_t>(turned);
}

bool OnlinePanel::WalkerPauseWanted() const {
  // Out of world (a warp under way) the walker stays as the warp left it.
  return !inWorld_ || DialogOpen() || ConfirmOpen() || Dead() || Typing() || (minimap_ && minimap_->AtlasOpen()) ||
         (playerShops_ && playerShops_->ClassicOpen()) || (premium_ && premium_->Showing());
}

void OnlinePanel::TickOwnWorld() {
  // actors_ stands for the whole set of panels: before an entry and after DisposePanels it is null
  // and nothing is ticked. During a warp it is still set, so the ticks go on with the walker
  // paused.
  if (!actors_) return;
  constexpr Call Tick = Call::Tick;
  auto plain = [](auto& p) { p.Tick(); };
  // These three are read once, before the first tick, and hold for the whole frame. The pause,
  // fishing, mining and trade readings further down are taken later on purpose.
  const bool alive = !Dead();
  const bool loginClosed = !IsOpen();
  const bool atlas = minimap_ && minimap_->AtlasOpen();
  Guard(Slot::Chat, Tick, chat_.get(), [&](auto& p) { p.Tick(alive && loginClosed && !atlas); });
  Guard(Slot::Life, Tick, life_.get(), plain);
  Guard(Slot::Experience, Tick, experience_.get(), plain);
  Guard(Slot::Affects, Tick, affects_.get(), plain);
  Guard(Slot::Quests, Tick, quests_.get(), [&](auto& p) {
    p.Tick(alive && !Typing() && loginClosed && !DialogOpen() && !atlas);
  });
  Guard(Slot::Minimap, Tick, minimap_.get(), plain);
  Guard(Slot::PremiumShop, Tick, premium_.get(), plain);

  // Read after chat, quests, minimap and premium shop have ticked, so a window one of them opens
  // in this frame already pauses the walker and closes the gates below.
  const bool paused = WalkerPauseWanted();
  if (walker_ != nullptr) walker_->SetPaused(paused);

  const bool free = !paused && loginClosed;
  Guard(Slot::Fishing, Tick, fishing_.get(), plain);
  Guard(Slot::Mining, Tick, mining_.get(), plain);
  // Fishing and Mining tick just before, so the skills are gated by their state in this frame. A
  // fishing rod alone is enough to hold the skills back.
  Guard(Slot::Skills, Tick, skills_.get(), [&](auto& p) {
    p.Tick(free && !Fishing() && !Mining() && !HasFishingRod());
  });
  Guard(Slot::Character, Tick, character_.get(), [&](auto& p) { p.Tick(free && !Fishing()); });
  // Gated by the pause and not by free: an open login panel does not hold the actors back, though
  // it does hold skills, character and inventory.
  Guard(Slot::Actors, Tick, actors_.get(), [&](auto& p) { p.Tick(!paused && !Fishing()); });
  Guard(Slot::Exchange, Tick, exchange_.get(), plain);
  Guard(Slot::PlayerActions, Tick, playerActions_.get(), [&](auto& p) { p.Tick(free); });
  Guard(Slot::Friends, Tick, friends_.get(), [&](auto& p) { p.Tick(free); });
  Guard(Slot::Party, Tick, party_.get(), plain);
  Guard(Slot::Inventory, Tick, inventory_.get(), [&](auto& p) { p.Tick(free && !Fishing()); });

  TickAutomatics(paused);

  // ExchangeOpen and the bag are read only here, after the Exchange and Inventory ticks, which can
  // change them.
  const bool tradeFree = free && !ExchangeOpen();
  const bool bagClosed = !(inventory_ && inventory_->ViewOpen());
  Guard(Slot::Storage, Tick, storage_.get(), [&](auto& p) { p.Tick(alive); });
  Guard(Slot::Cube, Tick, cube_.get(), [&](auto& p) { p.Tick(alive); });
  Guard(Slot::Chest, Tick, chest_.get(), [&](auto& p) { p.Tick(tradeFree); });
  Guard(Slot::MobDrops, Tick, mobDrops_.get(), [&](auto& p) { p.Tick(tradeFree && bagClosed); });
  Guard(Slot::Guild, Tick, guild_.get(), plain);
  Guard(Slot::Switchbot, Tick, switchbot_.get(), plain);
  Guard(Slot::Gifts, Tick, gifts_.get(), plain);
  Guard(Slot::PlayerShops, Tick, playerShops_.get(), plain);
  Guard(Slot::Alchemy, Tick, alchemy_.get(), [&](auto& p) { p.Tick(alive); });
  Guard(Slot::Pony, Tick, pony_.get(), plain);
  Guard(Slot::Options, Tick, options_.get(), plain);
  Guard(Slot::Shop, Tick, shop_.get(), [&](auto& p) { p.Tick(alive); });

  // Tested again because a tick above may have ended the world or dropped the session, and
  // UploadPosition uses session_ without a test of its own.
  if (inWorld_ && session_ && !Dead()) UploadPosition();
}

void OnlinePanel::TickAutomatics(bool paused) {
  // The two null tests must stay in front, as the end of the same condition and the code below
  // dereference both panels. The pause is the caller's reading from earlier in the frame; the
  // other states are read afresh.
  if (!options_ || !inventory_ || !inWorld_ || paused || IsOpen() || Fishing() || Mining() || ExchangeOpen() ||
      inventory_->ViewOpen() || options_->Showing()) {
    return;
  }
  constexpr Call Tick = Call::Tick;
  // The pass without mana comes first, then the mana pass. They are independent, so both kinds of
  // potion can be used in one frame.
  for (const bool mana : {false, true}) {
    // The Character panel decides whether a potion is needed, against the threshold from the
    // options; the Inventory panel then uses it.
    const bool needed = Ask(Slot::Character, Tick, character_.get(), [&](auto& p) {
      return p.NeedsPotion(mana, options_->PotionThreshold(mana));
    });
    if (needed) Guard(Slot::Inventory, Tick, inventory_.get(), [mana](auto& p) { p.UsePotion(mana, true); });
  }
  if (options_->AutoLootEnabled()) {
    Guard(Slot::Inventory, Tick, inventory_.get(), [this](auto& p) { p.TickAutoPickup(selectedName_); });
  }
}

void OnlinePanel::UploadPosition() {
  if (map_ == nullptr || walker_ == nullptr) return;
  const double now = Now();
  if (now < nextSend_) return;
  // Counted from now and not from the missed deadline, so a long frame is followed by one upload
  // and not by several to catch up.
  nextSend_ = now + UploadSeconds;
  const Platform::SceneObject& body = walker_->Object();
  const Platform::Vec2Int point = map_->ToServer(body.Position());
  // Moving means changed since the last sample, not since the last send. Going from A to B sends B
  // as moving; the next sample is B again, so B is sent once more as standing; after that nothing
  // is sent until the point changes.
  const bool moving = point != lastSample_;
  lastSample_ = point;
  // The direction is not compared, so a turn on the spot sends nothing; the new direction goes out
  // with the next change of point or of the moving flag.
  if (point == lastSent_ && moving == wasMoving_) return;
  session_->SendPosition(point.x, point.y, Direction(body.Rotation().EulerAngles().y), moving);
  lastSent_ = point;
  wasMoving_ = moving;
}

}  // namespace Kelvox::Network
