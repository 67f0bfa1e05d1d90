/*
 * Decides which cells belong to the player and what kind of weapon an item number stands for.
 * Weapon questions combine fixed number ranges with a catalog lookup, and a missing catalog or an
 * unlisted item ends as no weapon. The visible kind tries a costume first and falls back to the
 * plain weapon kind.
 */
#include "online/shell/OnlineInventoryPort.h"

#include <array>
#include <string_view>

#include "content/OriginalItemInfo.h"
#include "platform/core/Error.h"

namespace Kelvox::Network {

namespace {

constexpr int32_t FirstStarterSword = 10;
constexpr int32_t LastStarterSword = 19;
constexpr int32_t FirstFishingRod = 27400;
constexpr int32_t LastFishingRod = 27590;
constexpr int32_t FishingRodStep = 10;
constexpr int32_t FirstPickaxe = 29101;
constexpr int32_t LastPickaxe = 29110;
constexpr std::string_view WeaponType = "ITEM_WEAPON";
constexpr std::string_view SwordSubtype = "WEAPON_SWORD";
constexpr std::string_view WeaponPrefix = "WEAPON_";
constexpr std::string_view CostumeWeaponSubtype = "COSTUME_WEAPON";
// The appearance index of an item is its catalog value 3.
constexpr size_t AppearanceValue = 3;
// The position is the appearance index from the catalog, so the order matters: index 2 gives BOW.
// Entry 0 also serves the starter swords.
constexpr std::array<std::string_view, 6> CostumeKinds{"SWORD", "DAGGER", "BOW", "TWO_HANDED", "BELL", "FAN"};

bool IsStarterSword(int32_t itemNumber) { return itemNumber >= FirstStarterSword && itemNumber <= LastStarterSword; }

// The catalog's facts of the item; null when the catalog does not list it or there is no catalog, which every
// weapon question answers as "no weapon" rather than as a failure.
const OriginalItemInfo::Facts* CatalogFacts(int32_t itemNumber) {
  try {
    return OriginalItemInfo::Instance().Get(itemNumber);
  } catch (const Platform::Error& error) {
    // Only InvalidOperation becomes null; other platform errors still reach the caller.
    if (error.Kind() != Platform::ErrorKind::InvalidOperation) throw;
    return nullptr;
  }
}

// Drops each occurrence of the prefix, not just a leading one: WEAPON_TWO_HANDED becomes
// TWO_HANDED.
std::string WithoutWeaponPrefix(std::string_view subtype) {
  std::string kind;
  for (size_t at = 0; at < subtype.size();) {
    if (subtype.substr(at, WeaponPrefix.size()) == WeaponPrefix) {
      at += WeaponPrefix.size();
    } else {
      kind += subtype[at++];
    }
  }
  return kind;
}

}  // namespace

// Both ranges exclude their end: with a bag of 90 cells, 89 and 258 are owned, while 90, 257 and
// 798 are not.
bool OnlineInventoryPort::IsOwnedInventoryCell(int32_t cell) const {
  return (cell >= 0 && cell < InventorySize()) || (cell >= SpecialInventoryStart && cell < SpecialInventoryEnd);
}

OnlineInventoryPort::OwnedCells OnlineInventoryPort::OwnedInventoryCells() const {
  // A bag size of 0 still yields the special cells from 258 on.
  return OwnedCells(InventorySize());
}

bool OnlineInventoryPort::IsOneHandedSword(int32_t itemNumber) {
  if (IsStarterSword(itemNumber)) return true;
  if (itemNumber == 0) return false;
  const auto* facts = CatalogFacts(itemNumber);
  return facts != nullptr && facts->type == WeaponType && facts->subtype == SwordSubtype;
}

bool OnlineInventoryPort::IsFishingRod(int32_t itemNumber) {
  // Within the range only multiples of ten count: 27410 is a rod, 27415 is not.
  return itemNumber >= FirstFishingRod && itemNumber <= LastFishingRod && itemNumber % FishingRodStep == 0;
}

bool OnlineInventoryPort::IsPickaxe(int32_t itemNumber) { return itemNumber >= FirstPickaxe && itemNumber <= LastPickaxe; }

std::optional<std::string> OnlineInventoryPort::WeaponKind(int32_t itemNumber) {
  if (IsStarterSword(itemNumber)) return std::string(CostumeKinds[0]);
  const auto* facts = CatalogFacts(itemNumber);
  if (facts == nullptr || facts->type != WeaponType || facts->subtype.empty()) return std::nullopt;
  return WithoutWeaponPrefix(facts->subtype);
}

std::optional<std::string> OnlineInventoryPort::VisibleWeaponKind(int32_t itemNumber) {
  const auto* facts = CatalogFacts(itemNumber);
  if (facts == nullptr || facts->subtype != CostumeWeaponSubtype) return WeaponKind(itemNumber);
  const int32_t index = facts->values[AppearanceValue];
  // The negative test comes before the cast, which would turn -1 into a huge index; 6 or more
  // gives no kind either.
  if (index < 0 || static_cast<size_t>(index) >= CostumeKinds.size()) return std::nullopt;
  return std::string(CostumeKinds[static_cast<size_t>(index)]);
}

}  // namespace Kelvox::Network
