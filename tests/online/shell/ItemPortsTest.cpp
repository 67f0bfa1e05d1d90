/*
 * Checks the item rules that the inventory port answers from an item number alone or with the item
 * catalog, the order of the owned cells, and the null versions of the four item ports. The static
 * questions need no port object; what they answer depends on whether a test has called WriteItems
 * first. The null ports are driven through their calls with real arguments, to show that they
 * report nothing owned, claim no input and survive repeated disposal.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "content/CatalogFixture.h"
#include "online/shell/OnlineChestPort.h"
#include "online/shell/OnlineExchangePort.h"
#include "online/shell/OnlineInventoryPort.h"
#include "online/shell/OnlineStoragePort.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Element.h"

namespace Kelvox::Network {
namespace {

using Port = OnlineInventoryPort;

class ItemPortsTest : public Testing::CatalogFixture {
 protected:
  // Leaving out the values gives the record an empty list, which is the case item 504 relies on.
  static json Item(int32_t vnum, std::string type, std::string subtype, json values = json::array()) {
    return {{"vnum", vnum}, {"type", std::move(type)}, {"subtype", std::move(subtype)}, {"values", std::move(values)}};
  }
  // The records are picked to separate the rules: 300 is armor with a sword's subtype, 220 is a
  // weapon with no subtype, and 500 to 504 are costumes differing only in their fourth value or
  // lacking it.
  void WriteItems() {
    WriteJsonResource(std::string(OriginalItemInfo::CatalogName),
                      {{"items",
                        {Item(100, "ITEM_WEAPON", "WEAPON_SWORD"), Item(200, "ITEM_WEAPON", "WEAPON_BOW"),
                         Item(210, "ITEM_WEAPON", "WEAPON_ARROW"), Item(220, "ITEM_WEAPON", ""),
                         Item(300, "ITEM_ARMOR", "WEAPON_SWORD"), Item(400, "ITEM_ARMOR", "ARMOR_BODY"),
                         Item(500, "ITEM_COSTUME", "COSTUME_WEAPON", {0, 0, 0, 2}),
                         Item(501, "ITEM_COSTUME", "COSTUME_WEAPON", {0, 0, 0, 5}),
                         Item(502, "ITEM_COSTUME", "COSTUME_WEAPON", {0, 0, 0, 6}),
                         Item(503, "ITEM_COSTUME", "COSTUME_WEAPON", {0, 0, 0, -1}),
                         Item(504, "ITEM_COSTUME", "COSTUME_WEAPON"),
                         Item(27410, "ITEM_ROD", "")}}});
  }
};

TEST_F(ItemPortsTest, WeaponQuestionsOverTheItemCatalog) {
  WriteItems();
  struct Case {
    int32_t vnum;
    bool oneHandedSword;
    std::optional<std::string> visibleKind;
  };
  // Numbers 10 and 19 have no record and still count as swords, while 20 does not, so that range
  // is decided before the catalog. A costume takes its kind from its fourth value: 2 gives BOW, 5
  // gives FAN, 6 and -1 give none. A costume without values, 504, reads as SWORD but is still not
  // a one-handed sword.
  const Case cases[] = {
      {0, false, std::nullopt},         {10, true, "SWORD"},        {19, true, "SWORD"},
      {20, false, std::nullopt},        {100, true, "SWORD"},       {200, false, "BOW"},
      {210, false, "ARROW"},            {220, false, std::nullopt}, {300, false, std::nullopt},
      {400, false, std::nullopt},       {500, false, "BOW"},        {501, false, "FAN"},
      {502, false, std::nullopt},       {503, false, std::nullopt}, {504, false, "SWORD"},
      {999, false, std::nullopt},       {27410, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Port::IsOneHandedSword(c.vnum), c.oneHandedSword) << c.vnum;
    EXPECT_EQ(Port::VisibleWeaponKind(c.vnum), c.visibleKind) << c.vnum;
  }
}

TEST_F(ItemPortsTest, RodsAndPickaxesByTheirRanges) {
  struct Case {
    int32_t vnum;
    bool rod;
    bool pickaxe;
  };
  // No catalog is written here, so the number alone decides. Rods lie between 27400 and 27590 in
  // steps of ten, which is why 27405 fails inside the range. Pickaxes run from 29101 to 29110 with
  // both ends included.
  const Case cases[] = {{27390, false, false}, {27400, true, false},  {27405, false, false}, {27410, true, false},
                        {27590, true, false},  {27600, false, false}, {29100, false, false}, {29101, false, true},
                        {29110, false, true},  {29111, false, false}, {0, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Port::IsFishingRod(c.vnum), c.rod) << c.vnum;
    EXPECT_EQ(Port::IsPickaxe(c.vnum), c.pickaxe) << c.vnum;
  }
}

TEST_F(ItemPortsTest, WithoutACatalogOnlyTheStarterSwordsHaveAKind) {
  EXPECT_TRUE(Port::IsOneHandedSword(12));
  EXPECT_EQ(Port::VisibleWeaponKind(12), "SWORD");
  EXPECT_FALSE(Port::IsOneHandedSword(100));
  // With its record 500 would be a BOW; without the catalog the question has to give no kind
  // rather than fail.
  EXPECT_EQ(Port::VisibleWeaponKind(500), std::nullopt);
}

// The bag cells count from 0, then the range jumps to 258 and runs to 797, which is 797 - 258 + 1
// = 540 cells. With a bag of 3 the fourth cell is therefore 258 and not 3.
TEST_F(ItemPortsTest, OwnedCellsAreTheBagThenTheSpecialInventories) {
  std::vector<int32_t> cells;
  // The range ends in a sentinel of another type than its iterator, so the cells are copied out
  // one by one instead of through a vector's iterator pair.
  for (int32_t cell : Port::OwnedCells(3)) cells.push_back(cell);
  ASSERT_EQ(cells.size(), 3u + 540u);
  EXPECT_EQ((std::vector<int32_t>(cells.begin(), cells.begin() + 5)), (std::vector<int32_t>{0, 1, 2, 258, 259}));
  EXPECT_EQ(cells.back(), 797);
  EXPECT_EQ(Port::OwnedCells().begin(), std::default_sentinel) << "the default range holds nothing";
}

TEST_F(ItemPortsTest, NullPortsOwnNothingAndTakeNothing) {
  Platform::Element element("any");
  Platform::SceneObject& bone = Get<Platform::SceneManager>().CreateObject("bone");
  WorldEvent dead;
  dead.Kind = WorldKind::Dead;

  Port::Null inventory;
  inventory.Receive(dead, 0);
  inventory.Tick(true);
  inventory.UsePotion(false, true);
  inventory.TickAutoPickup("Ana");
  inventory.PickupNearest();
  // The action passed in fails the test if it runs, so the null must drop it and not merely show
  // nothing.
  inventory.InspectItem(11, 1, nullptr, &element, "note", "Folosește", [] { FAIL() << "the null ran an action"; });
  inventory.CloseItemInfo();
  inventory.EnableItemNotices();
  inventory.RefreshHeldWeapons();
  inventory.CancelPickup();
  inventory.Toggle();
  inventory.Dispose();
  // Disposing twice has to be harmless, and the questions below are asked after it, so they also
  // cover a disposed port.
  inventory.Dispose();
  EXPECT_FALSE(inventory.Mobile());
  EXPECT_EQ(inventory.GoldAmount(), 0);
  EXPECT_EQ(inventory.InventorySize(), 0);
  EXPECT_EQ(inventory.ItemAt(0), Port::CellItem{});
  EXPECT_EQ(inventory.DetailsAt(0), nullptr);
  EXPECT_FALSE(inventory.IsOwnedInventoryCell(0));
  // Cell 300 lies inside the special inventories of the real range, so this shows that the null
  // owns neither kind of cell.
  EXPECT_FALSE(inventory.IsOwnedInventoryCell(300));
  EXPECT_EQ(inventory.OwnedInventoryCells().begin(), std::default_sentinel);
  EXPECT_FALSE(inventory.ViewOpen());
  EXPECT_EQ(inventory.EquippedWeapon(), 0);
  EXPECT_EQ(inventory.EquippedWeaponKind(), std::nullopt);
  EXPECT_FALSE(inventory.HasEquippedArrows());
  EXPECT_EQ(inventory.EquippedBait(), 0);
  EXPECT_EQ(inventory.EquippedWeaponStats(), Port::WeaponStats{});
  EXPECT_EQ(inventory.ItemName(11), "");
  EXPECT_FALSE(inventory.ItemIcon(11));
  EXPECT_FALSE(inventory.SlotArtwork());
  EXPECT_EQ(inventory.CreateHeldWeapon(11, bone), nullptr);
  // A null result alone would not rule out something having been attached, so the bone itself is
  // checked for children.
  EXPECT_TRUE(bone.Children().empty());
  EXPECT_FALSE(inventory.PickNpc({1, 1}));
  EXPECT_FALSE(inventory.Click({1, 1}));
  EXPECT_FALSE(inventory.Blocks(element));
  EXPECT_FALSE(inventory.NpcUnderPointer);
  EXPECT_FALSE(inventory.ChestContents);
  EXPECT_FALSE(inventory.SelectForAction());

  OnlineStoragePort::Null storage;
  // A false answer means the command was not taken, even for the storage commands by name.
  for (const char* command : {"ShowMeSafeboxPassword", "ShowMeMallPassword", "CloseSafebox"}) {
    EXPECT_FALSE(storage.Command(command)) << command;
  }
  storage.Receive(dead);
  storage.Tick(false);
  EXPECT_FALSE(storage.Blocks(element));
  storage.Dispose();

  OnlineExchangePort::Null exchange;
  EXPECT_FALSE(exchange.IsOpen());
  EXPECT_FALSE(exchange.OfferInventoryItem(0, 11)) << "no trade is open, so the bag keeps its press";
  exchange.TogglePicker();
  exchange.Receive(dead);
  exchange.Tick();
  EXPECT_FALSE(exchange.Blocks(element));
  exchange.Dispose();

  OnlineChestPort::Null chest;
  chest.Open(0);
  chest.Receive(dead);
  chest.Tick(true);
  EXPECT_FALSE(chest.Blocks(element));
  chest.Dispose();
}

}  // namespace
}  // namespace Kelvox::Network
