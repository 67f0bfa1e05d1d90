/*
 * Tests the shop packet, header 38, whose first byte selects the form: 0 is a single untabbed
 * shop, 11 a tabbed one, 2 an update of one slot. WriteOffer and ExpectedOffer are a pair that
 * must change together, since both derive an item's numbers from its tab and slot; a misplaced
 * offer therefore shows up as a wrong value. Untabbed and Tabbed build whole bodies from them, and
 * Resized spoils these for the failure cases.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ByteWriter.h"
#include "protocol/support/DecodedEvents.h"

namespace Kelvox::Testing {
namespace {

using Network::ItemDetails;
using Network::ShopOffer;
using Network::ShopTab;
using Platform::ByteWriter;
using Platform::ErrorKind;

// Four different bytes, so a wrong byte order shows.
constexpr uint32_t Owner = 0x0A0B0C0D;
constexpr size_t Slots = ShopTab::ShopSlots;

// Marks the first socket and the last attribute, the two ends of the details, so that a shift at
// either side is noticed. Slot 13 gives sockets 13, -1, 0 and a last attribute of 9 with -13.
ItemDetails DetailsOf(size_t slot) {
  ItemDetails details;
  details.Sockets = {static_cast<int32_t>(slot), -1, 0};
  details.Attributes[6] = {9, -static_cast<int32_t>(slot)};
  return details;
}

// One 55-byte item: vnum, price, count, currency, currency count, one unread byte, details.
void WriteOffer(ByteWriter& out, size_t tab, size_t slot) {
  // The price is 2 to the power 33 + tab, beyond 32 bits even for tab 0, and the shifted one must
  // be 64-bit for the same reason. Tab 1, slot 13 gives number 1013, price 17,179,869,184 and
  // count 14.
  out.I32(static_cast<int32_t>(1000 * tab + slot)).I64(int64_t{1} << (33 + tab)).U8(static_cast<uint8_t>(slot + 1));
  out.I32(80'000 + static_cast<int32_t>(slot)).I32(3).U8(0xEE);
  WriteDetails(out, DetailsOf(slot));
}

// In a tabbed shop the currency fields are on the wire with real values but must come out as 0.
ShopOffer ExpectedOffer(size_t tab, size_t slot, bool tabbed) {
  return ShopOffer{.Vnum = static_cast<int32_t>(1000 * tab + slot),
                   .Count = static_cast<int32_t>(slot + 1),
                   .Currency = tabbed ? 0 : 80'000 + static_cast<int32_t>(slot),
                   .CurrencyCount = tabbed ? 0 : 3,
                   .Vode = int64_t{1} << (33 + tab),
                   .Details = Share(DetailsOf(slot))};
}

std::vector<uint8_t> Untabbed() {
  ByteWriter body;
  body.U8(0).U32(Owner);
  for (size_t slot = 0; slot < Slots; ++slot) WriteOffer(body, 0, slot);
  return body.Take();
}

// Tabs written and tabs declared are separate, so a body can claim more than it holds. A tab takes
// 32 + 1 + 40 * 55 = 2,233 bytes, behind a head of 6.
std::vector<uint8_t> Tabbed(size_t tabs, size_t declared) {
  ByteWriter body;
  body.U8(11).U32(Owner).U8(static_cast<uint8_t>(declared));
  for (size_t tab = 0; tab < tabs; ++tab) {
    body.Field("Tab " + std::to_string(tab), 32).U8(static_cast<uint8_t>(tab + 1));
    for (size_t slot = 0; slot < Slots; ++slot) WriteOffer(body, tab, slot);
  }
  return body.Take();
}

std::vector<uint8_t> Tabbed(size_t tabs) { return Tabbed(tabs, tabs); }

WorldEvent Opened(uint8_t subHeader, std::vector<ShopTab> tabs) {
  return WorldEvent{.Kind = WorldKind::Shop, .Vid = Owner, .Type = subHeader, .Shop = Share(std::move(tabs))};
}

TEST(DispatchShopTest, UntabbedShopReadsCurrency) {
  const std::vector<uint8_t> body = Untabbed();
  // Checks the test's own data first: 5 + 40 * 55 = 2,205. A mistake in the writer then stops here
  // instead of looking like a decoder error.
  ASSERT_EQ(body.size(), 2205u);
  ShopTab tab;
  for (size_t slot = 0; slot < Slots; ++slot) tab.Offers[slot] = ExpectedOffer(0, slot, false);
  const Decoded decoded = Dispatch(38, body);
  EXPECT_FALSE(decoded.failureKind) << decoded.failure;
  EXPECT_TRUE(SameEvents(decoded.events, {Opened(0, {tab})}));
}

TEST(DispatchShopTest, TabbedShopIgnoresCurrencyAndNamesItsTabs) {
  // Six is the most tabs accepted; seven fail in the malformed cases below.
  for (const size_t count : {size_t{1}, size_t{2}, size_t{6}}) {
    SCOPED_TRACE(count);
    const std::vector<uint8_t> body = Tabbed(count);
    ASSERT_EQ(body.size(), 6 + count * 2233);
    std::vector<ShopTab> tabs(count);
    for (size_t tab = 0; tab < count; ++tab) {
      tabs[tab].Name = "Tab " + std::to_string(tab);
      tabs[tab].CoinType = static_cast<uint8_t>(tab + 1);
      for (size_t slot = 0; slot < Slots; ++slot) tabs[tab].Offers[slot] = ExpectedOffer(tab, slot, true);
    }
    EXPECT_TRUE(SameEvents(Dispatch(38, body).events, {Opened(11, tabs)}));
  }
}

TEST(DispatchShopTest, EveryOfferHasItsOwnDetails) {
  const Decoded decoded = Dispatch(38, Tabbed(2));
  ASSERT_EQ(decoded.events.size(), 1u);
  const std::vector<ShopTab>& tabs = *decoded.events[0].Shop;
  // Slot 0 has equal details in both tabs, so this would catch a decoder that reused an object for
  // equal contents.
  EXPECT_NE(tabs[0].Offers[0].Details.get(), tabs[1].Offers[0].Details.get());
  EXPECT_NE(tabs[0].Offers[0].Details.get(), tabs[0].Offers[1].Details.get());
}

// The sum is made in signed arithmetic so that -1 can shorten the body; growth adds zeros. The
// body must be at least as long as the cut.
std::vector<uint8_t> Resized(std::vector<uint8_t> body, ptrdiff_t by) {
  body.resize(static_cast<size_t>(static_cast<ptrdiff_t>(body.size()) + by), 0);
  return body;
}

TEST(DispatchShopTest, MalformedShopsFailWithTheirMessage) {
  struct Row {
    const char* name = "";
    std::vector<uint8_t> body{};
    std::string message{};
  };
  // The seven tabs are all present, so the limit refuses them, not a missing byte. Two tabs
  // declared as three bring 4,472 bytes where 6,705 are due. A slot update is exactly 1 + 1 + 55 =
  // 57 bytes, and the last two rows miss that by one on either side.
  const std::vector<Row> rows{
      {"empty", {}, "Missing shop subheader."},
      {"untabbed header of 4 bytes", {0, 1, 2, 3}, "Incomplete shop header."},
      {"tabbed header of 5 bytes", {11, 1, 2, 3, 4}, "Incomplete shop header."},
      {"untabbed one byte short", Resized(Untabbed(), -1), "Invalid shop tab size."},
      {"untabbed one byte long", Resized(Untabbed(), 1), "Invalid shop tab size."},
      {"no tabs", Tabbed(0), "Invalid shop tab size."},
      {"seven tabs", Tabbed(7), "Invalid shop tab size."},
      {"two tabs one byte short", Resized(Tabbed(2), -1), "Invalid shop tab size."},
      {"two tabs one byte long", Resized(Tabbed(2), 1), "Invalid shop tab size."},
      {"two tabs declared as three", Tabbed(2, 3), "Invalid shop tab size."},
      {"slot update of 56 bytes", Resized(ByteWriter().U8(2).U8(4).Zeros(55).Take(), -1), "Invalid shop item update."},
      {"slot update of 58 bytes", ByteWriter().U8(2).U8(4).Zeros(56).Take(), "Invalid shop item update."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(FailedWith(Dispatch(38, row.body), ErrorKind::InvalidData, row.message));
  }
}

// The currency is read here, as in an untabbed shop: 80,013 and 3. The tab 1 passed to the helpers
// only varies the numbers, and the slot arrives in X.
TEST(DispatchShopTest, SlotUpdateReadsAnUntabbedOffer) {
  ByteWriter body;
  body.U8(2).U8(13);
  WriteOffer(body, 1, 13);
  EXPECT_TRUE(
      SameEvents(Dispatch(38, body.Data()).events,
                 {WorldEvent{.Kind = WorldKind::Shop, .X = 13, .Type = 2, .Offer = ExpectedOffer(1, 13, false)}}));
}

// Bytes after such a sub-header are ignored, not refused. The 12 lies next to the tabbed 11 and
// must not be read as a shop.
TEST(DispatchShopTest, OtherSubHeadersGiveOnlyTheirType) {
  for (const std::vector<uint8_t>& body :
       {std::vector<uint8_t>{1}, std::vector<uint8_t>{5, 9, 9, 9}, std::vector<uint8_t>{12}}) {
    SCOPED_TRACE(static_cast<int>(body[0]));
    EXPECT_TRUE(SameEvents(Dispatch(38, body).events, {WorldEvent{.Kind = WorldKind::Shop, .Type = body[0]}}));
  }
}

}  // namespace
}  // namespace Kelvox::Testing
