/*
 * Keeps a table of point values for the own character, plus the window's open flag and tab.
 * Receive writes the table, Point reads it with a bounds check, and NeedsPotion decides from those
 * reads and from how many points the last full list held. The constructor hooks Close into the
 * quest journal and Dispose takes the hook out again.
 */
#include "online/shell/OnlineCharacter.h"

#include <algorithm>

#include "online/shell/OnlineQuestsPort.h"

namespace Kelvox::Network {

OnlineCharacter::OnlineCharacter(Platform::Element& /*document*/, OnlineSession& /*session*/,
                                 OnlineInventoryPort& /*inventory*/, OnlineSkillsPort& /*skills*/,
                                 OnlineQuestsPort& quests, std::string /*ownName*/, int32_t level,
                                 std::string /*portrait*/)
    : quests_(&quests), points_(TableSize, 0) {
  points_[Level] = level;
  quests.OpenedFromCharacter = [this] { Close(); };
}

OnlineCharacter::~OnlineCharacter() { Dispose(); }

void OnlineCharacter::Receive(const WorldEvent& event, uint32_t ownVid) {
  if (event.Vid != 0 && event.Vid != ownVid) return;
  if (event.Kind == WorldKind::CharacterStats && event.Stats) {
    const std::vector<int64_t>& stats = *event.Stats;
    received_ = stats.size();
    // The rest is padded with zeros: 40 received values give 255 entries, the last 215 of them 0.
    // received_ keeps the 40, so padding is not mistaken for server data.
    points_.assign(std::max(stats.size(), TableSize), 0);
    std::ranges::copy(stats, points_.begin());
  } else if (event.Kind == WorldKind::CharacterPoint && event.Type >= 0 &&
             static_cast<size_t>(event.Type) < points_.size()) {
    points_[static_cast<size_t>(event.Type)] = event.Amount;
  }
}

int64_t OnlineCharacter::Point(int32_t point) const {
  return point >= 0 && static_cast<size_t>(point) < points_.size() ? points_[static_cast<size_t>(point)] : 0;
}

bool OnlineCharacter::NeedsPotion(bool mana, int32_t threshold) const {
  // HP is tested for mana too, so a character at 0 HP asks for neither potion. It also covers the
  // time before the first full list, when received_ already stands at TableSize.
  if (threshold < 1 || received_ < PotionPoints || Point(Hp) < 1) return false;
  const int64_t current = Point(mana ? Sp : Hp);
  const int64_t maximum = Point(mana ? MaxSp : MaxHp);
  if (maximum < 1 || current < 0 || Point(mana ? SpRecovery : HpRecovery) > 0) return false;
  // Dividing as doubles keeps the fraction that integer division would drop. 300 of 1000 is 30
  // percent: a threshold of 31 asks for a potion, 30 does not.
  return static_cast<double>(current) / static_cast<double>(maximum) * 100.0 < threshold;
}

void OnlineCharacter::Toggle() {
  if (open_) {
    Close();
  } else {
    open_ = true;
  }
}

void OnlineCharacter::Close() {
  if (!open_) return;
  open_ = false;
  tab_ = StatusTab;
}

void OnlineCharacter::OpenEmotions() {
  tab_ = EmotionsTab;
  open_ = true;
}

void OnlineCharacter::SetGuild(const std::optional<std::string>& guild) { guildName_ = guild.value_or(""); }

void OnlineCharacter::Dispose() {
  Close();
  // A null quests_ marks an earlier Dispose, so the destructor may follow an explicit call. The
  // hook captures this and must be cleared before the object goes.
  if (quests_ == nullptr) return;
  quests_->OpenedFromCharacter = nullptr;
  quests_ = nullptr;
}

// Without a window there are no keys to read and no element to claim.
void OnlineCharacter::Tick(bool) {}
bool OnlineCharacter::Blocks(const Platform::Element&) const { return false; }

}  // namespace Kelvox::Network
