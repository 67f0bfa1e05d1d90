/*
 * Feeds hand-built item packet bodies to Dispatch and compares the world events that come out with
 * the expected ones. A body is written with ByteWriter in wire order, and WithDetails or
 * WriteDetails appends the sockets and attributes that several packets end with. Dispatch gets the
 * header number apart from the body. The refine and chest tests also cover rejected input, which
 * takes two forms: a reported failure for a bad material count, and silence, with neither event
 * nor failure, for a chest body of the wrong length.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/ByteWriter.h"
#include "protocol/support/DecodedEvents.h"

namespace Kelvox::Testing {
namespace {

using Network::ChestReward;
using Network::ExchangeUpdate;
using Network::ItemDetails;
using Network::RefineOffer;
using Platform::ByteWriter;
using Platform::ErrorKind;

// Signed values on the wire: 0xFFFF is -1.
ItemDetails SampleDetails() {
  ItemDetails details;
  details.Sockets = {1, -2, 28000};
  // The attribute values reach both ends of a signed 16-bit number, and type 255 shows that the
  // type byte is unsigned. On the wire this makes 33 bytes: three 4-byte sockets, then seven
  // attributes of 3 bytes.
  details.Attributes = {{{1, 500}, {2, -1}, {3, -32768}, {4, 32767}, {5, 0}, {255, 7}, {0, 0}}};
  return details;
}

// The chained writer calls yield an lvalue, so a temporary ByteWriter can bind to this non-const
// reference. It lives until the caller's full expression ends, and the bytes are taken out before
// that.
std::vector<uint8_t> WithDetails(ByteWriter& head) {
  WriteDetails(head, SampleDetails());
  return head.Take();
}

// The 0xEE and all-ones bytes are filler the decoder has to step over. In the row for 21 they are
// 1 + 8 = 9 bytes between the count and the details, so a wrong skip would shift filler into the
// sockets. The rows for 128 and 85 have identical bodies, which means their Type, 4 or 3, can come
// from the header alone.
TEST(DispatchItemsTest, ItemPlacementsReadTheirDetails) {
  const auto details = Share(SampleDetails());
  struct Row {
    const char* name = "";
    uint8_t header = 0;
    std::vector<uint8_t> body{};
    WorldEvent event{};
  };
  const std::vector<Row> rows{
      {"item set", 20, WithDetails(ByteWriter().U8(1).U16(45).I32(19).U8(200)),
       WorldEvent{.Kind = WorldKind::ItemSet, .X = 45, .Race = 19, .Type = 1, .Value = 200, .Item = details}},
      {"wide item set skips nine bytes", 21,
       WithDetails(ByteWriter().U8(5).U16(300).I32(27001).U8(2).U8(0xEE).U64(~0ULL)),
       WorldEvent{.Kind = WorldKind::ItemSet, .X = 300, .Race = 27001, .Type = 5, .Value = 2, .Item = details}},
      {"item count", 25, WithDetails(ByteWriter().U8(1).U16(65535).U8(3)),
       WorldEvent{.Kind = WorldKind::ItemCount, .X = 65535, .Type = 1, .Value = 3, .Item = details}},
      {"depot item", 128, WithDetails(ByteWriter().U8(0xEE).U16(44).I32(27001).U8(9).U8(0xEE).U64(~0ULL)),
       WorldEvent{.Kind = WorldKind::StorageSet, .X = 44, .Race = 27001, .Type = 4, .Value = 9, .Item = details}},
      {"85 is the storage's own item, laid out as 128", 85,
       WithDetails(ByteWriter().U8(0xEE).U16(44).I32(27001).U8(9).U8(0xEE).U64(~0ULL)),
       WorldEvent{.Kind = WorldKind::StorageSet, .X = 44, .Race = 27001, .Type = 3, .Value = 9, .Item = details}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(SameEvents(Dispatch(row.header, row.body).events, {row.event}));
  }
}

// Decodes the same bytes twice and compares the pointers, not the contents: equal details must
// still be separate objects, so that events do not share one.
TEST(DispatchItemsTest, EveryEventGetsItsOwnDetails) {
  const std::vector<uint8_t> body = WithDetails(ByteWriter().U8(1).U16(45).I32(19).U8(200));
  const Decoded first = Dispatch(20, body);
  const Decoded second = Dispatch(20, body);
  ASSERT_EQ(first.events.size(), 1u);
  ASSERT_EQ(second.events.size(), 1u);
  // Two null pointers are equal, and one null would satisfy the inequality below, so both must be
  // present first.
  ASSERT_TRUE(first.events[0].Item && second.events[0].Item);
  EXPECT_NE(first.events[0].Item.get(), second.events[0].Item.get());
}

// Type names the storage and follows from the header, while the body gives the size or the slot.
// The first row has 3 for both, so the second, with type 4 and value 2, is the one that tells them
// apart.
TEST(DispatchItemsTest, StorageKinds) {
  struct Row {
    uint8_t header = 0;
    std::vector<uint8_t> body{};
    WorldEvent event{};
  };
  const std::vector<Row> rows{
      {88, {3}, WorldEvent{.Kind = WorldKind::StorageOpen, .Type = 3, .Value = 3}},
      {122, {2}, WorldEvent{.Kind = WorldKind::StorageOpen, .Type = 4, .Value = 2}},
      {86, {7}, WorldEvent{.Kind = WorldKind::StorageDelete, .X = 7, .Type = 3}},
      {129, {8}, WorldEvent{.Kind = WorldKind::StorageDelete, .X = 8, .Type = 4}},
      {87, {}, WorldEvent{.Kind = WorldKind::StorageWrongPassword}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.header));
    EXPECT_TRUE(SameEvents(Dispatch(row.header, row.body).events, {row.event}));
  }
}

// The event fields do not follow wire order. For 58 the second number, 101, becomes Race and the
// third, 27002, becomes X; for 209 the bytes 2 and 5 become Type and Y, and the 16-bit number
// after them becomes X.
TEST(DispatchItemsTest, SmallItemPackets) {
  EXPECT_TRUE(SameEvents(Dispatch(58, ByteWriter().U32(600).I32(101).I32(27002).U8(3).Take()).events,
                         {WorldEvent{.Kind = WorldKind::TargetDrop, .Vid = 600, .X = 27002, .Race = 101, .Value = 3}}));
  EXPECT_TRUE(SameEvents(Dispatch(209, ByteWriter().U8(2).U8(5).U16(1200).Take()).events,
                         {WorldEvent{.Kind = WorldKind::AlchemyRefine, .X = 1200, .Y = 5, .Type = 2}}));
  EXPECT_TRUE(SameEvents(Dispatch(39, ByteWriter().U32(70).Field("Vând săbii", 33).Take()).events,
                         {WorldEvent{.Kind = WorldKind::ShopSign, .Vid = 70, .Text = "Vând săbii"}}));
  // A sign of 33 zero bytes still gives an event, with empty text, so a receiver can tell a
  // cleared sign from no packet.
  EXPECT_TRUE(SameEvents(Dispatch(39, ByteWriter().U32(70).Zeros(33).Take()).events,
                         {WorldEvent{.Kind = WorldKind::ShopSign, .Vid = 70}}));
  // The payload is handed over byte for byte; its last zero must survive, unlike the padding of a
  // text field.
  const std::vector<uint8_t> payload{9, 8, 7, 6, 5, 0};
  EXPECT_TRUE(SameEvents(Dispatch(171, payload).events,
                         {WorldEvent{.Kind = WorldKind::SwitchbotPayload, .SwitchbotData = Share(payload)}}));
}

// The amounts are chosen to expose a narrow read: -5,000,000,000 does not fit in 32 bits, and cell
// 513 does not fit in one byte. Count is signed, hence -4.
TEST(DispatchItemsTest, ExchangeRecord) {
  ByteWriter body;
  body.U8(1).U8(2).I64(-5'000'000'000).U8(1).U16(513).I32(-4);
  WriteDetails(body, SampleDetails());
  ExchangeUpdate update{.Action = 1, .Cell = 513, .Window = 1, .Count = -4, .Mine = true, .Value = -5'000'000'000};
  update.Sockets = SampleDetails().Sockets;
  update.Attributes = SampleDetails().Attributes;
  EXPECT_TRUE(SameEvents(Dispatch(42, body.Data()).events,
                         {WorldEvent{.Kind = WorldKind::Exchange, .Exchange = Share(update)}}));
  // Mine is any nonzero byte, and only that.
  std::vector<uint8_t> theirs = body.Take();
  // Byte 1 is the one written as 2 above. Clearing it alone must change Mine and leave the other
  // fields as they were.
  theirs[1] = 0;
  update.Mine = false;
  EXPECT_TRUE(
      SameEvents(Dispatch(42, theirs).events, {WorldEvent{.Kind = WorldKind::Exchange, .Exchange = Share(update)}}));
}

// Cell, source, result, material count, cost, probability, then five material slots.
ByteWriter RefineBody(uint8_t materials) {
  ByteWriter body;
  body.U8(12).I32(11).I32(12).U8(materials).I32(50'000).I32(70);
  // All five slots are written whatever the count says, so the record keeps its length of 58 bytes
  // and unused slots hold plausible data. With a count of 2, a decoder that ignored the count
  // would also return 30,002 to 30,004.
  for (int32_t slot = 0; slot < 5; ++slot) body.I32(30'000 + slot).I32(slot + 1);
  return body;
}

TEST(DispatchItemsTest, RefineOffersInBothForms) {
  RefineOffer offer{.Cell = 12, .Source = 11, .Result = 12, .Cost = 50'000, .Probability = 70};
  offer.Materials = {{30'000, 1}, {30'001, 2}};
  EXPECT_TRUE(SameEvents(Dispatch(95, RefineBody(2).Data()).events,
                         {WorldEvent{.Kind = WorldKind::RefineOffer, .Refine = Share(offer)}}));

  ByteWriter typed;
  // Header 119 carries the same record behind one leading type byte; under 95 the type keeps its
  // default.
  typed.U8(4).Raw(RefineBody(2).Data());
  offer.Type = 4;
  EXPECT_TRUE(SameEvents(Dispatch(119, typed.Data()).events,
                         {WorldEvent{.Kind = WorldKind::RefineOffer, .Refine = Share(offer)}}));

  // Starting again from a fresh offer drops the type 4 and the two materials left from the cases
  // above.
  offer = RefineOffer{.Cell = 12, .Source = 11, .Result = 12, .Cost = 50'000, .Probability = 70};
  for (int32_t slot = 0; slot < 5; ++slot) offer.Materials.push_back({30'000 + slot, slot + 1});
  EXPECT_TRUE(SameEvents(Dispatch(95, RefineBody(5).Data()).events,
                         {WorldEvent{.Kind = WorldKind::RefineOffer, .Refine = Share(offer)}}));
}

// Six is the first count past the slots and 255 the largest a byte can hold. Both records have
// their full length, so it is the count that fails, not the size.
TEST(DispatchItemsTest, RefineMaterialCountAboveFiveFails) {
  EXPECT_TRUE(
      FailedWith(Dispatch(95, RefineBody(6).Data()), ErrorKind::InvalidData, "Invalid native refine material count."));
  ByteWriter typed;
  typed.U8(0).Raw(RefineBody(255).Data());
  EXPECT_TRUE(FailedWith(Dispatch(119, typed.Data()), ErrorKind::InvalidData, "Invalid native refine material count."));
}

// The body is a 4-byte key plus 7 bytes for each reward, then the extra zeros. Reward 41, for
// example, lies on page 1, slot 1, with number 1041. The count of 200 would turn negative if it
// were read as a signed byte.
std::vector<uint8_t> ChestBody(size_t rewards, size_t extra = 0) {
  ByteWriter body;
  body.I32(50'011);
  for (size_t i = 0; i < rewards; ++i)
    body.U8(static_cast<uint8_t>(i / 40)).U8(static_cast<uint8_t>(i % 40)).I32(static_cast<int32_t>(1000 + i)).U8(200);
  body.Zeros(extra);
  return body.Take();
}

TEST(DispatchItemsTest, ChestContentsOnlyForPlausibleBodies) {
  std::vector<ChestReward> all;
  for (size_t i = 0; i < 375; ++i) {
    all.push_back({.Page = static_cast<int32_t>(i / 40),
                   .Slot = static_cast<int32_t>(i % 40),
                   .Vnum = static_cast<int32_t>(1000 + i),
                   .Count = 200});
  }
  // The count must not exceed the 375 rewards in the list, or the end iterator would run past it.
  // A count of 0 gives an event with an empty list, which is not the same as no event.
  const auto chest = [&](size_t count) {
    return WorldEvent{
        .Kind = WorldKind::ChestContents,
        .Race = 50'011,
        .Chest = Share(std::vector<ChestReward>(all.begin(), all.begin() + static_cast<ptrdiff_t>(count)))};
  };
  struct Row {
    const char* name = "";
    std::vector<uint8_t> body{};
    std::vector<WorldEvent> events{};
  };
  // The limit is 4 + 375 * 7 = 2,629 bytes. The last row, 4 + 376 * 7 = 2,636, divides evenly and
  // is refused for its size alone; the rows of 12 and 2,630 bytes leave one byte over.
  const std::vector<Row> rows{
      {"11 bytes: one reward", ChestBody(1), {chest(1)}},
      {"4 bytes: an empty chest", ChestBody(0), {chest(0)}},
      {"2,629 bytes: the most rewards", ChestBody(375), {chest(375)}},
      {"12 bytes: a partial reward", ChestBody(1, 1), {}},
      {"3 bytes: no key", {1, 2, 3}, {}},
      {"2,630 bytes", ChestBody(375, 1), {}},
      {"2,636 bytes: whole rewards over the limit", ChestBody(376), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Decoded decoded = Dispatch(219, row.body);
    // Checked apart from the events, because a failure would also leave the list empty and pass
    // for a quiet drop.
    EXPECT_FALSE(decoded.failureKind) << decoded.failure;
    EXPECT_TRUE(SameEvents(decoded.events, row.events));
  }
}

}  // namespace
}  // namespace Kelvox::Testing
