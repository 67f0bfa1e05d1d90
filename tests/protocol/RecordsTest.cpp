/*
 * Holds the protocol's record types to numbers written out by hand: kind numbers and names, wire
 * sizes, flag bits, starting values, and what copying and comparing a record means. The kind table
 * feeds the first test, and DefaultOverGarbage feeds the tests that look for members left without
 * a starting value. The later tests build a record, copy or change it, and compare the result with
 * the source. Nothing here opens a connection, and no test leaves state behind for another, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "protocol/Character.h"
#include "protocol/ChestReward.h"
#include "protocol/ExchangeUpdate.h"
#include "protocol/GuildPlot.h"
#include "protocol/ItemDetails.h"
#include "protocol/PlayerAppearance.h"
#include "protocol/PlayerOffer.h"
#include "protocol/Position.h"
#include "protocol/QuestUpdate.h"
#include "protocol/RefineOffer.h"
#include "protocol/ShopOffer.h"
#include "protocol/ShopTab.h"
#include "protocol/WorldEvent.h"
#include "protocol/WorldKind.h"

namespace Kelvox::Network {
namespace {

// One line of the kind table. Kind and Number say the same thing twice on purpose: the first
// follows the enumeration if it is renumbered, the second does not, and the test compares the two.
struct KindRow {
  WorldKind Kind = WorldKind::Add;
  std::string_view Name;
  int32_t Number = 0;
};

// Typed from the protocol's kind table, not from WorldKind.h, so a renumbered or misnamed kind shows up.
constexpr KindRow ProtocolKinds[] = {
    {WorldKind::Add, "Add", 0},
    {WorldKind::Name, "Name", 1},
    {WorldKind::Remove, "Remove", 2},
    {WorldKind::Move, "Move", 3},
    {WorldKind::Walk, "Walk", 4},
    {WorldKind::Sync, "Sync", 5},
    {WorldKind::Dead, "Dead", 6},
    {WorldKind::Target, "Target", 7},
    {WorldKind::Damage, "Damage", 8},
    {WorldKind::Dialog, "Dialog", 9},
    {WorldKind::Shop, "Shop", 10},
    {WorldKind::Health, "Health", 11},
    {WorldKind::MaxHealth, "MaxHealth", 12},
    {WorldKind::Revived, "Revived", 13},
    {WorldKind::Warp, "Warp", 14},
    {WorldKind::Chat, "Chat", 15},
    {WorldKind::ItemSet, "ItemSet", 16},
    {WorldKind::ItemCount, "ItemCount", 17},
    {WorldKind::GroundAdd, "GroundAdd", 18},
    {WorldKind::GroundRemove, "GroundRemove", 19},
    {WorldKind::GroundOwner, "GroundOwner", 20},
    {WorldKind::Gold, "Gold", 21},
    {WorldKind::Mana, "Mana", 22},
    {WorldKind::MaxMana, "MaxMana", 23},
    {WorldKind::CastingSpeed, "CastingSpeed", 24},
    {WorldKind::SkillLevel, "SkillLevel", 25},
    {WorldKind::QuickSlotSet, "QuickSlotSet", 26},
    {WorldKind::QuickSlotDelete, "QuickSlotDelete", 27},
    {WorldKind::QuickSlotSwap, "QuickSlotSwap", 28},
    {WorldKind::Fly, "Fly", 29},
    {WorldKind::Special, "Special", 30},
    {WorldKind::Level, "Level", 31},
    {WorldKind::PointEffect, "PointEffect", 32},
    {WorldKind::Guild, "Guild", 33},
    {WorldKind::GuildName, "GuildName", 34},
    {WorldKind::Experience, "Experience", 35},
    {WorldKind::NextExperience, "NextExperience", 36},
    {WorldKind::Whisper, "Whisper", 37},
    {WorldKind::Quest, "Quest", 38},
    {WorldKind::QuestConfirm, "QuestConfirm", 39},
    {WorldKind::SkillGroup, "SkillGroup", 40},
    {WorldKind::SkillPoints, "SkillPoints", 41},
    {WorldKind::AffectAdd, "AffectAdd", 42},
    {WorldKind::AffectRemove, "AffectRemove", 43},
    {WorldKind::CharacterStats, "CharacterStats", 44},
    {WorldKind::CharacterPoint, "CharacterPoint", 45},
    {WorldKind::Appearance, "Appearance", 46},
    {WorldKind::Pvp, "Pvp", 47},
    {WorldKind::Exchange, "Exchange", 48},
    {WorldKind::Fishing, "Fishing", 49},
    {WorldKind::PartyInvite, "PartyInvite", 50},
    {WorldKind::PartyAdd, "PartyAdd", 51},
    {WorldKind::PartyUpdate, "PartyUpdate", 52},
    {WorldKind::PartyRemove, "PartyRemove", 53},
    {WorldKind::PartyLink, "PartyLink", 54},
    {WorldKind::PartyUnlink, "PartyUnlink", 55},
    {WorldKind::PartyParameter, "PartyParameter", 56},
    {WorldKind::FriendList, "FriendList", 57},
    {WorldKind::FriendPresence, "FriendPresence", 58},
    {WorldKind::FriendMobile, "FriendMobile", 59},
    {WorldKind::FriendRemoveSent, "FriendRemoveSent", 60},
    {WorldKind::QuestTargetCreate, "QuestTargetCreate", 61},
    {WorldKind::QuestTargetUpdate, "QuestTargetUpdate", 62},
    {WorldKind::QuestTargetDelete, "QuestTargetDelete", 63},
    {WorldKind::RefineOffer, "RefineOffer", 64},
    {WorldKind::StorageOpen, "StorageOpen", 65},
    {WorldKind::StorageSet, "StorageSet", 66},
    {WorldKind::StorageDelete, "StorageDelete", 67},
    {WorldKind::StorageWrongPassword, "StorageWrongPassword", 68},
    {WorldKind::DigMotion, "DigMotion", 69},
    {WorldKind::ChestContents, "ChestContents", 70},
    {WorldKind::TargetDrop, "TargetDrop", 71},
    {WorldKind::GuildPayload, "GuildPayload", 72},
    {WorldKind::SwitchbotPayload, "SwitchbotPayload", 73},
    {WorldKind::ShopSign, "ShopSign", 74},
    {WorldKind::AlchemyRefine, "AlchemyRefine", 75},
    {WorldKind::GuildLand, "GuildLand", 76},
    {WorldKind::CharacterSelect, "CharacterSelect", 77},
};

// The table length and WorldKindCount are both held to 78, so a kind that raises the count fails
// here until this test is extended with its row.
TEST(WorldKindTest, EveryKindHasItsProtocolNumberAndName) {
  ASSERT_EQ(std::size(ProtocolKinds), 78u);
  EXPECT_EQ(WorldKindCount, 78);
  for (const KindRow& row : ProtocolKinds) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(static_cast<int32_t>(row.Kind), row.Number);
    // Looks the name up from the typed number instead of row.Kind, so the two checks stay
    // independent. For the Dialog row, the enumerator must cast to 9 and 9 must give "Dialog".
    EXPECT_EQ(WorldKindName(static_cast<WorldKind>(row.Number)), row.Name);
  }
}

TEST(WorldKindTest, NamesNumbersOutsideTheEnumerationUnknown) {
  // Valid kinds run from 0 to 77, so -1 and 78 are the nearest numbers on either side, and 255 is
  // the largest that one byte can hold.
  for (const int32_t number : {-1, 78, 255}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(WorldKindName(static_cast<WorldKind>(number)), "Unknown");
  }
}

// Wire sizes summed from their wire layouts; the decoders read records by these constants.
TEST(RecordsTest, WireSizesMatchTheirLayouts) {
  // An attribute takes 3 bytes. Three 4-byte sockets and seven attributes then make 12 + 21 = 33
  // bytes of details. The sizes are summed field by field because sizeof would also count any
  // padding the compiler puts in the struct.
  constexpr size_t attribute = 1 + 2;
  constexpr size_t details = 3 * 4 + 7 * attribute;
  EXPECT_EQ(ItemDetails::WireBytes, details);
  // 22 bytes of offer fields followed by the 33 of the details, 55 in all.
  EXPECT_EQ(ShopOffer::WireBytes, 22 + details);
  // Adds up to 50 bytes: 17 for the leading fields, 12 for the sockets and 21 for the attributes.
  EXPECT_EQ(ExchangeUpdate::WireBytes, 1 + 1 + 8 + 1 + 2 + 4 + 3 * 4 + 7 * attribute);
  EXPECT_EQ(ChestReward::WireBytes, 1 + 1 + 4 + 1);
  EXPECT_EQ(GuildPlot::WireBytes, 6 * 4);
  EXPECT_EQ(ShopTab::ShopSlots, 40u);
}

// The flags are the single bits from 1 to 64, so they can be combined freely in one byte and
// tested apart. A title with a counter, for example, is 2 + 16 = 18. Changing one value to a sum
// of others would make two fields indistinguishable.
TEST(RecordsTest, QuestFlagBitsMatchTheFieldsTheyAnnounce) {
  EXPECT_EQ(QuestUpdate::BeginFlag, 1);
  EXPECT_EQ(QuestUpdate::TitleFlag, 2);
  EXPECT_EQ(QuestUpdate::ClockFlag, 4);
  EXPECT_EQ(QuestUpdate::SecondsFlag, 8);
  EXPECT_EQ(QuestUpdate::CounterFlag, 16);
  EXPECT_EQ(QuestUpdate::CountFlag, 32);
  EXPECT_EQ(QuestUpdate::IconFlag, 64);
}

// Default-initialises a record over garbage bytes, so a member missing its initialiser keeps the garbage
// instead of the zero that value-initialisation (`T{}`) would hide it behind.
template <typename T>
T DefaultOverGarbage() {
  // Raw bytes have no alignment of their own, so alignas is what makes it valid to construct a T
  // in them.
  alignas(T) std::byte storage[sizeof(T)];
  // The fill must not be zero. An int32_t that keeps these bytes reads as 0xABABABAB, which a
  // comparison with 0 rejects.
  std::memset(storage, 0xAB, sizeof(T));
  // Must stay without parentheses or braces, since either could zero the members that have no
  // initialiser.
  T* record = new (storage) T;
  // Copied while the record is still alive, because the storage ends with this function.
  T copy = *record;
  // A record made by placement new is not destroyed automatically, so members that own memory,
  // such as strings, are released by this explicit call.
  record->~T();
  return copy;
}

// Goes through every socket and attribute one by one, because an initialiser missing on an array
// would leave all its elements with the garbage.
TEST(RecordsTest, NewItemRecordsAreZeroFilled) {
  const auto details = DefaultOverGarbage<ItemDetails>();
  for (const int32_t socket : details.Sockets) EXPECT_EQ(socket, 0);
  // The reference value is built with braces, so it does not carry the garbage and any compared
  // field that does will differ from it.
  for (const ItemAttribute& attribute : details.Attributes) EXPECT_EQ(attribute, ItemAttribute{});

  const auto exchange = DefaultOverGarbage<ExchangeUpdate>();
  EXPECT_EQ(exchange.Action, 0);
  EXPECT_EQ(exchange.Cell, 0);
  EXPECT_EQ(exchange.Window, 0);
  EXPECT_EQ(exchange.Count, 0);
  EXPECT_FALSE(exchange.Mine);
  EXPECT_EQ(exchange.Value, 0);
  for (const int32_t socket : exchange.Sockets) EXPECT_EQ(socket, 0);
  for (const ItemAttribute& attribute : exchange.Attributes) EXPECT_EQ(attribute, ItemAttribute{});
}

// The booleans and the words are checked together: a false HasAffectFlags next to a leftover
// AffectFlags would still be a half-initialised record.
TEST(RecordsTest, NewAppearanceCarriesNoFlagWords) {
  const auto appearance = DefaultOverGarbage<PlayerAppearance>();
  EXPECT_FALSE(appearance.HasAffectFlags);
  EXPECT_FALSE(appearance.HasStateFlags);
  EXPECT_EQ(appearance.AffectFlags, 0u);
  EXPECT_EQ(appearance.StateFlags, 0);
}

TEST(RecordsTest, NewPositionPlaysMusicAtFullVolume) {
  // Braces alone would give 0.0f, so reading 1.0f proves that the member has its own initialiser.
  // The garbage helper is not needed for a default other than zero.
  EXPECT_EQ(Position{}.MusicVolume, 1.0f);
  EXPECT_EQ(Position{}.MapIndex, 0);
}

TEST(RecordsTest, WithMapReplacesOnlyMapAndPoint) {
  // The fields get recognisable values, so one that WithMap resets or mixes up with another shows
  // in the comparison.
  const Position original{.Vid = 7001,
                          .X = 1200,
                          .Y = 3400,
                          .MapIndex = 41,
                          .Race = 3,
                          .Music = "field.mp3",
                          .Name = "Alira",
                          .MapName = "village_a",
                          .MusicVolume = 0.25f,
                          .SkillGroup = 2};

  // The arguments are map number, map name, X and Y. A negative X and a Y too large for 16 bits
  // check that neither coordinate is clamped or narrowed.
  const Position moved = original.WithMap(64, "desert_b", -5, 987654);

  // Starts from a full copy and changes four fields, so comparing whole records also proves that
  // Vid, Race, Music, Name, MusicVolume and SkillGroup came through untouched.
  Position expected = original;
  expected.MapIndex = 64;
  expected.MapName = "desert_b";
  expected.X = -5;
  expected.Y = 987654;
  EXPECT_EQ(moved, expected);
  EXPECT_EQ(original.MapName, "village_a");
  EXPECT_EQ(original.X, 1200);
}

// Equal is the expected result of comparing Offer with the base offer, not with the neighbouring
// case.
struct OfferCase {
  const char* Name = "";
  ShopOffer Offer;
  bool Equal = false;
};

// Details is compared by pointer, not by content: two offers with equal numbers and equal but
// separately allocated details count as different. Code that builds the same offer twice must
// share one details record if the results are to compare equal.
TEST(RecordsTest, ShopOffersAreEqualOnlyWithTheSameDetailsRecord) {
  const auto details = std::make_shared<const ItemDetails>(ItemDetails{.Sockets = {1, 2, 3}});
  // Same values in another allocation, which is what separates comparing pointers from comparing
  // contents.
  const auto twin = std::make_shared<const ItemDetails>(*details);
  const ShopOffer base{.Vnum = 11210,
                       .Count = 1,
                       .Currency = 50300,
                       .CurrencyCount = 2,
                       .Vode = 9'000'000'000,
                       .Details = details};
  // Hands out a changed copy of base, so each case differs from it in a single field and a failure
  // points at the field that equality ignores.
  auto with = [&](auto change) {
    ShopOffer offer = base;
    change(offer);
    return offer;
  };

  const OfferCase cases[] = {
      {"same fields, same details", base, true},
      {"same fields, equal but distinct details", with([&](ShopOffer& o) { o.Details = twin; }), false},
      {"no details", with([](ShopOffer& o) { o.Details = nullptr; }), false},
      {"vnum", with([](ShopOffer& o) { o.Vnum = 11211; }), false},
      {"count", with([](ShopOffer& o) { o.Count = 2; }), false},
      {"currency", with([](ShopOffer& o) { o.Currency = 0; }), false},
      {"currency count", with([](ShopOffer& o) { o.CurrencyCount = 3; }), false},
      {"price", with([](ShopOffer& o) { o.Vode = 9'000'000'001; }), false},
  };
  // Without this, the case with distinct details could come out unequal just because the contents
  // differ, and would prove nothing about pointers.
  ASSERT_EQ(*twin, *details);
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Compared in both directions, so an equality that depends on which side an offer stands on
    // would fail.
    EXPECT_EQ(c.Offer == base, c.Equal);
    EXPECT_EQ(base == c.Offer, c.Equal);
  }
}

TEST(RecordsTest, NewShopTabHoldsFortyEmptySlots) {
  // Offers is left out of the initialiser, so the slots come from the type's own default.
  const ShopTab tab{.Name = "Weapons", .CoinType = 1};
  // Stops the test on a wrong size, because the loop below would pass without checking anything if
  // the list were empty.
  ASSERT_EQ(tab.Offers.size(), ShopTab::ShopSlots);
  for (const ShopOffer& offer : tab.Offers) EXPECT_EQ(offer, ShopOffer{});
}

// Copying an event copies its shared pointers, not the records behind them, so passing events
// around stays cheap however large a shop or plot list is. The records are const because every
// copy of the event sees the same ones.
TEST(RecordsTest, CopiedEventSharesItsInnerRecords) {
  auto tabs = std::vector<ShopTab>(2);
  // Each shared pointer is given a record. Two null pointers compare equal, so a member left out
  // here would pass the checks below without proving that it is shared.
  WorldEvent event{
      .Kind = WorldKind::Shop,
      .Vid = 9,
      .Text = "a text long enough to live outside the small-string buffer",
      .Quest = std::make_shared<const QuestUpdate>(QuestUpdate{.Index = 3, .Title = "Wolves"}),
      .Shop = std::make_shared<const std::vector<ShopTab>>(std::move(tabs)),
      .Offer = ShopOffer{.Vnum = 19, .Details = std::make_shared<const ItemDetails>()},
      .Stats = std::make_shared<const std::vector<int64_t>>(255, int64_t{1}),
      .Appearance = std::make_shared<const PlayerAppearance>(PlayerAppearance{.Armor = 11}),
      .Exchange = std::make_shared<const ExchangeUpdate>(ExchangeUpdate{.Action = 1}),
      .Item = std::make_shared<const ItemDetails>(),
      .Refine = std::make_shared<const RefineOffer>(
          RefineOffer{.Cell = 4, .Materials = {{.Vnum = 30050, .Count = 2}}}),
      .Chest = std::make_shared<const std::vector<ChestReward>>(
          std::vector<ChestReward>{{.Page = 1, .Slot = 2, .Vnum = 27001, .Count = 5}}),
      .GuildData = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{12, 1, 2}),
      .SwitchbotData = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1}),
      .Land = std::make_shared<const std::vector<GuildPlot>>(
          std::vector<GuildPlot>{{.Id = 1, .X = 100, .Y = 200, .Width = 300, .Height = 400, .Guild = 77}}),
  };

  const WorldEvent copy = event;

  // Compares addresses, since a deep copy would have equal contents and pass a comparison by
  // value.
  EXPECT_EQ(copy.Quest.get(), event.Quest.get());
  EXPECT_EQ(copy.Shop.get(), event.Shop.get());
  EXPECT_EQ(copy.Offer.Details.get(), event.Offer.Details.get());
  EXPECT_EQ(copy.Stats.get(), event.Stats.get());
  EXPECT_EQ(copy.Appearance.get(), event.Appearance.get());
  EXPECT_EQ(copy.Exchange.get(), event.Exchange.get());
  EXPECT_EQ(copy.Item.get(), event.Item.get());
  EXPECT_EQ(copy.Refine.get(), event.Refine.get());
  EXPECT_EQ(copy.Chest.get(), event.Chest.get());
  EXPECT_EQ(copy.GuildData.get(), event.GuildData.get());
  EXPECT_EQ(copy.SwitchbotData.get(), event.SwitchbotData.get());
  EXPECT_EQ(copy.Land.get(), event.Land.get());
  // The offer itself is held by value, yet it compares equal only because both sides point to the
  // same details record.
  EXPECT_EQ(copy.Offer, event.Offer);
  // Reads a shared record through the copy, to show that its contents are reachable from there and
  // not only its address.
  EXPECT_EQ(copy.Land->front(),
            (GuildPlot{.Id = 1, .X = 100, .Y = 200, .Width = 300, .Height = 400, .Guild = 77}));
}

}  // namespace
}  // namespace Kelvox::Network
