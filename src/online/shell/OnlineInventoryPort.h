#pragma once
// The bag, its item inspector and the held gear as the shell and the in-world panels use them. The inventory
// panel of the items library derives from this and registers itself; until then the shell holds the Null,
// which owns nothing and answers every query with "nothing". The statics judge item numbers from fixed ranges
// and the item catalog, so they answer the same whichever inventory exists.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/assets/AssetRef.h"
#include "platform/assets/Texture.h"
#include "platform/core/Vec2.h"
#include "protocol/ItemDetails.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
class SceneObject;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineInventoryPort {
 public:
  class Null;

  static constexpr int32_t WeaponPosition = 4;
  static constexpr int32_t ArrowPosition = 9;
  static constexpr int32_t MountSealPosition = 22;
  static constexpr int32_t SpecialInventoryStart = 258;
  // The first cell after the special inventories.
  static constexpr int32_t SpecialInventoryEnd = 798;

  // What a cell holds; both 0 for an empty or unknown cell.
  struct CellItem {
    int32_t ItemNumber = 0;
    int32_t Count = 0;
    friend bool operator==(const CellItem&, const CellItem&) = default;
  };

  // A row of the weapon table; all zero (and warrior false) for an item the table does not list.
  struct WeaponStats {
    int32_t vnum = 0;
    int32_t magicMin = 0;
    int32_t magicMax = 0;
    int32_t attackMin = 0;
    int32_t attackMax = 0;
    int32_t refine = 0;
    bool warrior = false;
    friend bool operator==(const WeaponStats&, const WeaponStats&) = default;
  };

  // The bag cells 0 .. bagSize - 1, then the special-inventory cells, counted out one at a time.
  class OwnedCells {
   public:
    class Iterator {
     public:
      using value_type = int32_t;
      using difference_type = std::ptrdiff_t;
      using iterator_concept = std::input_iterator_tag;

      Iterator() = default;
      Iterator(int32_t cell, int32_t bagSize) : cell_(cell), bagSize_(bagSize) {}
      int32_t operator*() const { return cell_; }
      Iterator& operator++() {
        ++cell_;
        if (cell_ == bagSize_ && cell_ < SpecialInventoryStart) cell_ = SpecialInventoryStart;
        return *this;
      }
      void operator++(int) { ++*this; }
      friend bool operator==(const Iterator& it, std::default_sentinel_t) { return it.cell_ >= SpecialInventoryEnd; }

     private:
      int32_t cell_ = SpecialInventoryEnd;
      int32_t bagSize_ = 0;
    };

    OwnedCells() = default;
    explicit OwnedCells(int32_t bagSize) : bagSize_(bagSize), empty_(false) {}
    Iterator begin() const {
      if (empty_) return {};
      return {bagSize_ > 0 ? 0 : SpecialInventoryStart, bagSize_};
    }
    std::default_sentinel_t end() const { return {}; }

   private:
    int32_t bagSize_ = 0;
    // The default range holds no cell at all (an inventory that owns nothing).
    bool empty_ = true;
  };

  // Screen point (pixels) -> the NPC there (actor id, name); id 0 when none.
  using NpcPick = std::function<std::pair<uint32_t, std::string>(Platform::Vec2 screen)>;
  // (cell, item number) -> whether the bag's press was taken.
  using CellTaker = std::function<bool(int32_t cell, int32_t itemNumber)>;
  using CellAction = std::function<void(int32_t cell)>;

  virtual ~OnlineInventoryPort() = default;

  // The touch bag layout.
  virtual bool Mobile() const = 0;
  // The player's Vode as last reported.
  virtual int64_t GoldAmount() const = 0;
  // Bag cells: one page of the grid times the number of pages.
  virtual int32_t InventorySize() const = 0;
  virtual CellItem ItemAt(int32_t cell) const = 0;
  // The sockets and attributes last received for the cell, the very record the event carried; null for none.
  virtual std::shared_ptr<const ItemDetails> DetailsAt(int32_t cell) const = 0;
  // A bag cell or a special-inventory cell.
  virtual bool IsOwnedInventoryCell(int32_t cell) const;
  virtual OwnedCells OwnedInventoryCells() const;
  virtual bool ViewOpen() const = 0;

  virtual int32_t EquippedWeapon() const = 0;
  virtual std::optional<std::string> EquippedWeaponKind() const = 0;
  virtual bool HasEquippedArrows() const = 0;
  virtual int32_t EquippedBait() const = 0;
  virtual WeaponStats EquippedWeaponStats() const = 0;

  // Never empty in a real inventory: a catalog name, the layout's name or a generic one.
  virtual std::string ItemName(int32_t itemNumber) const = 0;
  virtual Platform::AssetRef<Platform::Texture> ItemIcon(int32_t itemNumber) = 0;
  virtual Platform::AssetRef<Platform::Texture> SlotArtwork() const = 0;
  // Shows an item bound to no cell, at the anchor (null: the default place), with one optional action button.
  virtual void InspectItem(int32_t itemNumber, int32_t count, std::shared_ptr<const ItemDetails> details,
                           Platform::Element* anchor, std::string note, std::optional<std::string> actionText,
                           std::function<void()> action) = 0;
  virtual void CloseItemInfo() = 0;
  // A held weapon's model under the bone, owned by it; null for item 0 or an item of no weapon kind.
  virtual Platform::SceneObject* CreateHeldWeapon(int32_t itemNumber, Platform::SceneObject& bone) = 0;
  virtual void RefreshHeldWeapons() = 0;

  virtual void Receive(const WorldEvent& event, uint32_t ownVid) = 0;
  virtual void Tick(bool allowInteraction) = 0;
  virtual void EnableItemNotices() = 0;
  virtual void UsePotion(bool mana, bool automatic) = 0;
  virtual void TickAutoPickup(const std::string& playerName) = 0;
  virtual void PickupNearest() = 0;
  // Screen points in pixels.
  virtual bool PickNpc(Platform::Vec2 screen) = 0;
  virtual bool Click(Platform::Vec2 screen) = 0;
  virtual void CancelPickup() = 0;
  virtual void Toggle() = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

  // Set by the shell; an unset hook answers "nothing" (id 0), false, or does nothing.
  NpcPick NpcUnderPointer{};
  CellAction ChestContents{};
  const CellTaker& SelectForAction() const { return selectForAction_; }
  void SetSelectForAction(CellTaker taker) { selectForAction_ = std::move(taker); }

  // 10 to 19, or a catalog weapon of subtype "WEAPON_SWORD"; false for 0 and without a catalog.
  static bool IsOneHandedSword(int32_t itemNumber);
  static bool IsFishingRod(int32_t itemNumber);
  static bool IsPickaxe(int32_t itemNumber);
  // The kind a remote player's model shows: a costume weapon by its appearance index, any other item by its
  // weapon kind.
  static std::optional<std::string> VisibleWeaponKind(int32_t itemNumber);

 protected:
  OnlineInventoryPort() = default;
  OnlineInventoryPort(const OnlineInventoryPort&) = default;
  OnlineInventoryPort& operator=(const OnlineInventoryPort&) = default;

  // "SWORD" for 10 to 19; a catalog weapon's subtype without "WEAPON_"; else none (also without a catalog).
  static std::optional<std::string> WeaponKind(int32_t itemNumber);

 private:
  CellTaker selectForAction_{};
};

// Owns nothing, shows nothing, sends nothing.
class OnlineInventoryPort::Null final : public OnlineInventoryPort {
 public:
  bool Mobile() const override { return false; }
  int64_t GoldAmount() const override { return 0; }
  int32_t InventorySize() const override { return 0; }
  CellItem ItemAt(int32_t /*cell*/) const override { return {}; }
  std::shared_ptr<const ItemDetails> DetailsAt(int32_t /*cell*/) const override { return nullptr; }
  bool IsOwnedInventoryCell(int32_t /*cell*/) const override { return false; }
  OwnedCells OwnedInventoryCells() const override { return {}; }
  bool ViewOpen() const override { return false; }
  int32_t EquippedWeapon() const override { return 0; }
  std::optional<std::string> EquippedWeaponKind() const override { return std::nullopt; }
  bool HasEquippedArrows() const override { return false; }
  int32_t EquippedBait() const override { return 0; }
  WeaponStats EquippedWeaponStats() const override { return {}; }
  std::string ItemName(int32_t /*itemNumber*/) const override { return {}; }
  Platform::AssetRef<Platform::Texture> ItemIcon(int32_t /*itemNumber*/) override { return {}; }
  Platform::AssetRef<Platform::Texture> SlotArtwork() const override { return {}; }
  void InspectItem(int32_t, int32_t, std::shared_ptr<const ItemDetails>, Platform::Element*, std::string,
                   std::optional<std::string>, std::function<void()>) override {}
  void CloseItemInfo() override {}
  Platform::SceneObject* CreateHeldWeapon(int32_t, Platform::SceneObject&) override { return nullptr; }
  void RefreshHeldWeapons() override {}
  void Receive(const WorldEvent&, uint32_t) override {}
  void Tick(bool) override {}
  void EnableItemNotices() override {}
  void UsePotion(bool, bool) override {}
  void TickAutoPickup(const std::string&) override {}
  void PickupNearest() override {}
  bool PickNpc(Platform::Vec2) override { return false; }
  bool Click(Platform::Vec2) override { return false; }
  void CancelPickup() override {}
  void Toggle() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
