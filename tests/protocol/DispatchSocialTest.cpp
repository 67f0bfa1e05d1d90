/*
 * Covers the party, messenger, guild and guild land packets. Tables of rows give a body and the
 * events that Dispatch must return for it, in order. Friend notices and guild packets begin with a
 * sub-header byte and can yield several events from one body. That makes the point of failure
 * matter: a friend notice that breaks off has already delivered its earlier entries, while a land
 * body of the wrong size is dropped whole, without a failure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ByteWriter.h"
#include "protocol/support/DecodedEvents.h"

namespace Kelvox::Testing {
namespace {

using Network::GuildPlot;
using Platform::ByteWriter;
using Platform::ErrorKind;

TEST(DispatchSocialTest, PartyPackets) {
  struct Row {
    const char* name = "";
    uint8_t header = 0;
    std::vector<uint8_t> body{};
    WorldEvent event{};
  };
  // Seven signed 16-bit numbers on the wire, widened to 64 bits in the event; both extremes are
  // included to show that the sign survives. The byte 255 before them stays 255, as it is
  // unsigned.
  const std::vector<int64_t> stats{1, -1, 32767, -32768, 0, 5, 6};
  ByteWriter update;
  update.U32(12).U8(1).U8(255);
  for (const int64_t stat : stats) update.I16(static_cast<int16_t>(stat));
  const std::vector<Row> rows{
      {"invite", 77, ByteWriter().U32(12).Take(), WorldEvent{.Kind = WorldKind::PartyInvite, .Vid = 12}},
      {"add", 78, ByteWriter().U32(12).Field("Ana", 25).Take(),
       WorldEvent{.Kind = WorldKind::PartyAdd, .Vid = 12, .Text = "Ana"}},
      {"update", 79, update.Take(),
       WorldEvent{.Kind = WorldKind::PartyUpdate, .Vid = 12, .Type = 1, .Value = 255, .Stats = Share(stats)}},
      {"remove", 80, ByteWriter().U32(12).Take(), WorldEvent{.Kind = WorldKind::PartyRemove, .Vid = 12}},
      {"parameter", 83, {1}, WorldEvent{.Kind = WorldKind::PartyParameter, .Value = 1}},
      {"link", 91, ByteWriter().U32(12).U32(13).Take(),
       WorldEvent{.Kind = WorldKind::PartyLink, .Vid = 12, .TargetVid = 13}},
      {"unlink", 92, ByteWriter().U32(12).U32(13).Take(),
       WorldEvent{.Kind = WorldKind::PartyUnlink, .Vid = 12, .TargetVid = 13}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(SameEvents(Dispatch(row.header, row.body).events, {row.event}));
  }
}

// A list entry and a single online or offline notice must lead to the same event, so they share
// this helper.
WorldEvent Presence(const std::string& name, int32_t online) {
  return WorldEvent{.Kind = WorldKind::FriendPresence, .Value = online, .Text = name};
}

TEST(DispatchSocialTest, FriendNotices) {
  // 24 bytes is the longest name accepted; 25 fails in the test below.
  const std::string longest(24, 'n');
  struct Row {
    const char* name = "";
    std::vector<uint8_t> body{};
    std::vector<WorldEvent> events{};
  };
  // A list has no count: entries of state, length and name run to the end of the body. The states
  // 1, 2 and 3 give 1, 0 and 1, because only bit 0 is used. The notices 1 and 2 have no state
  // byte, as the sub-header itself says online or offline. An unhandled sub-header gives nothing,
  // whatever follows it.
  const std::vector<Row> rows{
      {"a list of three: the state's bit 0 is the presence",
       ByteWriter().U8(0).U8(1).U8(3).Text("Ana").U8(2).U8(1).Text("B").U8(3).U8(24).Text(longest).Take(),
       {WorldEvent{.Kind = WorldKind::FriendList}, Presence("Ana", 1), Presence("B", 0), Presence(longest, 1)}},
      {"an empty list", {0}, {WorldEvent{.Kind = WorldKind::FriendList}}},
      {"came online", ByteWriter().U8(1).U8(3).Text("Ana").Take(), {Presence("Ana", 1)}},
      {"went offline", ByteWriter().U8(2).U8(3).Text("Ana").Take(), {Presence("Ana", 0)}},
      {"mobile state",
       ByteWriter().U8(4).U8(1).U8(3).Text("Ana").Take(),
       {WorldEvent{.Kind = WorldKind::FriendMobile, .Value = 1, .Text = "Ana"}}},
      {"s = 3 is not handled", ByteWriter().U8(3).U8(3).Text("Ana").Take(), {}},
      {"s = 9 is not handled", {9}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Decoded decoded = Dispatch(74, row.body);
    EXPECT_FALSE(decoded.failureKind) << decoded.failure;
    EXPECT_TRUE(SameEvents(decoded.events, row.events));
  }
}

// The delivered number counts the events handed over before the failure, and the FriendList event
// at the start of a list is one of them. A bad second entry after "Ana" thus gives 2. A receiver
// has to expect part of a list followed by an error.
TEST(DispatchSocialTest, MalformedFriendNoticesFailAfterTheEntriesBeforeThem) {
  struct Row {
    const char* name = "";
    std::vector<uint8_t> body{};
    std::string message{};
    size_t delivered = 0;
  };
  // The list row with length 25 has no name bytes behind it, yet the message is about the length,
  // so the length is checked before the name is read. Notices other than the list take a single
  // entry: it is delivered first, and bytes left over then fail.
  const std::vector<Row> rows{
      {"empty", {}, "Truncated quest field", 0},
      {"name of 0 bytes", ByteWriter().U8(1).U8(0).Take(), "Invalid messenger name length.", 0},
      {"name of 25 bytes", ByteWriter().U8(2).U8(25).Text(std::string(25, 'n')).Take(),
       "Invalid messenger name length.", 0},
      {"name of 25 bytes in a list", ByteWriter().U8(0).U8(1).U8(3).Text("Ana").U8(1).U8(25).Take(),
       "Invalid messenger name length.", 2},
      {"a login notice with two entries", ByteWriter().U8(1).U8(3).Text("Ana").U8(1).Text("B").Take(),
       "Invalid messenger payload.", 1},
      {"a mobile notice with a stray byte", ByteWriter().U8(4).U8(1).U8(1).Text("B").U8(0).Take(),
       "Invalid messenger payload.", 1},
      {"a notice with no entry", {1}, "Truncated quest field", 0},
      {"a name longer than the body", ByteWriter().U8(0).U8(1).U8(5).Text("Ana").Take(), "Truncated quest field", 1},
      {"a list entry without its length", ByteWriter().U8(0).U8(1).U8(1).Text("B").U8(1).Take(),
       "Truncated quest field", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(FailedWith(Dispatch(74, row.body), ErrorKind::InvalidData, row.message, row.delivered));
  }
}

// Takes a copy because the writer goes on growing after Data is called, and the view would not
// keep the shorter body.
std::vector<uint8_t> Copy(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

TEST(DispatchSocialTest, GuildNamesAndInformation) {
  ByteWriter names;
  names.U8(16).U32(7).Field("Lupii", 12).U32(8).Field("Ursii", 12);
  const std::vector<uint8_t> thirtyThree = Copy(names.Data());
  // Two records of 16 bytes after the sub-header make 33 bytes. Fifteen more are one short of a
  // third record, and they are ignored, not refused.
  names.Zeros(15);
  ByteWriter info;
  // The second number, 4242, is the guild's id; the first is filler that must not be taken for it.
  // The size is 1 + 4 + 4 + 9 + 13 = 31.
  info.U8(8).U32(0xEEEEEEEE).U32(4242).Zeros(9).Field("Vulturii", 13);
  const std::vector<uint8_t> infoBody = Copy(info.Data());
  ASSERT_EQ(infoBody.size(), 31u);
  // The byte cut off is only padding of the name, so it is the length that decides whether the
  // body is read as information.
  const std::vector<uint8_t> shortInfo(infoBody.begin(), infoBody.end() - 1);
  const std::vector<uint8_t> other{3, 1, 2, 3};
  struct Row {
    const char* name = "";
    std::vector<uint8_t> body{};
    std::vector<WorldEvent> events{};
  };
  // Information gives three events in a fixed order, with the name ahead of the guild and the raw
  // payload last. The payload keeps its sub-header byte. Name lists are decoded and not handed
  // over raw.
  const std::vector<Row> rows{
      {"names, 33 bytes",
       thirtyThree,
       {WorldEvent{.Kind = WorldKind::GuildName, .GuildId = 7, .Text = "Lupii"},
        WorldEvent{.Kind = WorldKind::GuildName, .GuildId = 8, .Text = "Ursii"}}},
      {"names with a partial record",
       Copy(names.Data()),
       {WorldEvent{.Kind = WorldKind::GuildName, .GuildId = 7, .Text = "Lupii"},
        WorldEvent{.Kind = WorldKind::GuildName, .GuildId = 8, .Text = "Ursii"}}},
      {"information of 31 bytes names the guild",
       infoBody,
       {WorldEvent{.Kind = WorldKind::GuildName, .GuildId = 4242, .Text = "Vulturii"},
        WorldEvent{.Kind = WorldKind::Guild, .GuildId = 4242},
        WorldEvent{.Kind = WorldKind::GuildPayload, .GuildData = Share(infoBody)}}},
      {"information of 30 bytes is only handed over",
       shortInfo,
       {WorldEvent{.Kind = WorldKind::GuildPayload, .GuildData = Share(shortInfo)}}},
      {"another sub-header, handed over with it",
       other,
       {WorldEvent{.Kind = WorldKind::GuildPayload, .GuildData = Share(other)}}},
      {"empty", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(SameEvents(Dispatch(75, row.body).events, row.events));
  }
}

// Each field is a different multiple of the index, so swapped fields show from the second plot on.
// Index 2 gives id 3, position -2 and 4, size 6 by 8. The guild number lies above the signed
// 32-bit range and must be read as unsigned.
std::vector<GuildPlot> Plots(size_t count) {
  std::vector<GuildPlot> plots;
  for (size_t i = 0; i < count; ++i) {
    const auto n = static_cast<int32_t>(i);
    plots.push_back({.Id = static_cast<uint32_t>(i + 1),
                     .X = -n,
                     .Y = 2 * n,
                     .Width = 3 * n,
                     .Height = 4 * n,
                     .Guild = 0xA0000000U + static_cast<uint32_t>(i)});
  }
  return plots;
}

// A plot takes six 4-byte fields, 24 bytes; the extra zeros make a length that does not divide
// evenly.
std::vector<uint8_t> LandBody(const std::vector<GuildPlot>& plots, size_t extra = 0) {
  ByteWriter body;
  for (const GuildPlot& plot : plots)
    body.U32(plot.Id).I32(plot.X).I32(plot.Y).I32(plot.Width).I32(plot.Height).U32(plot.Guild);
  body.Zeros(extra);
  return body.Take();
}

TEST(DispatchSocialTest, GuildLandOnlyOfWholePlotsUpToTheLimit) {
  // The largest body is 512 * 24 = 12,288 bytes. One plot more, 12,312, still divides evenly and
  // is dropped below because of the limit.
  for (const size_t count : {size_t{1}, size_t{2}, size_t{512}}) {
    SCOPED_TRACE(count);
    EXPECT_TRUE(SameEvents(Dispatch(130, LandBody(Plots(count))).events,
                           {WorldEvent{.Kind = WorldKind::GuildLand, .Land = Share(Plots(count))}}));
  }
  struct Dropped {
    const char* name = "";
    std::vector<uint8_t> body{};
  };
  // An empty body is dropped too, so there is no event with an empty plot list; an empty chest, by
  // contrast, does give one.
  for (const Dropped& row : {Dropped{"0 bytes", {}}, Dropped{"25 bytes", LandBody(Plots(1), 1)},
                             Dropped{"12,312 bytes", LandBody(Plots(513))}}) {
    SCOPED_TRACE(row.name);
    const Decoded decoded = Dispatch(130, row.body);
    EXPECT_FALSE(decoded.failureKind) << decoded.failure;
    EXPECT_TRUE(decoded.events.empty());
  }
}

}  // namespace
}  // namespace Kelvox::Testing
