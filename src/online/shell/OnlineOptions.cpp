/*
 * Holds the settings as plain fields: two automatic potions and a block mask, which changes only
 * when Command reads one whole number in range.
 */
#include "online/shell/OnlineOptions.h"

#include <algorithm>
#include <charconv>

namespace Kelvox::Network {

OnlineOptions::OnlineOptions(Platform::Element& /*document*/, OnlineSession& /*session*/,
                             World::WarriorPlayer& /*player*/) {}

void OnlineOptions::Toggle() { showing_ = !showing_; }

void OnlineOptions::OpenPotions() { showing_ = true; }

int32_t OnlineOptions::PotionThreshold(bool mana) const {
  const AutoPotion& potion = mana ? sp_ : hp_;
  return potion.on ? potion.threshold : 0;
}

// The clamp applies even when switching off: (false, 120) stores 99, though PotionThreshold then
// answers 0.
void OnlineOptions::SetAutoPotion(bool mana, bool on, int32_t threshold) {
  (mana ? sp_ : hp_) = {on, std::clamp(threshold, LowestThreshold, HighestThreshold)};
}

bool OnlineOptions::Command(std::string_view text) {
  if (!text.starts_with(BlockModeCommand)) return false;
  const std::string_view rest = text.substr(BlockModeCommand.size());
  int32_t mask = -1;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), mask);
  // "255" is stored; "256", "12x" and an empty rest leave the previous mask in place.
  if (error == std::errc{} && end == rest.data() + rest.size() && mask >= 0 && mask <= HighestBlockMode) {
    blockMode_ = mask;
  }
  // A malformed mask still counts as taken, so HandleServerCommand stops there.
  return true;
}

void OnlineOptions::Dispose() { showing_ = false; }

// Without a window there is no request to time out and no element to claim.
void OnlineOptions::Tick() {}
bool OnlineOptions::Blocks(const Platform::Element&) const { return false; }

}  // namespace Kelvox::Network
