#pragma once
// The visible state of a player actor. Not every packet carries the flag words: the Has fields say whether
// these did, and a consumer keeps its previous flags when they are false.

#include <cstdint>

namespace Kelvox::Network {

struct PlayerAppearance {
  int32_t Armor = 0;
  int32_t Weapon = 0;
  int32_t Head = 0;
  int32_t Hair = 0;
  int32_t Empire = 0;
  int32_t Alignment = 0;
  int32_t PkMode = 0;
  int32_t Mount = 0;
  uint64_t AffectFlags = 0;
  bool HasAffectFlags = false;
  int32_t StateFlags = 0;
  bool HasStateFlags = false;

  friend bool operator==(const PlayerAppearance&, const PlayerAppearance&) = default;
};

}  // namespace Kelvox::Network
