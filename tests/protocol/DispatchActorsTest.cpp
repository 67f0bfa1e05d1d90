/*
 * Feeds hand-built packet bodies for actors to the client's decoder and compares the events with a
 * written list. Each table row names a header, a body and the events it must give, and one helper
 * runs all rows. Bodies are written field by field in wire order, so they also serve as a record
 * of each layout. Fields the client does not pass on are filled with striking values such as 0xEE,
 * which would show up in an event if a field were read from the wrong place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/ByteWriter.h"
#include "protocol/support/DecodedEvents.h"

namespace Kelvox::Testing {
namespace {

using Network::PlayerAppearance;
using Platform::ByteWriter;

// One row of a table. The body leaves out the header byte, and an empty event list means the
// packet must decode to nothing.
struct Case {
  const char* name = "";
  uint8_t header = 0;
  std::vector<uint8_t> body{};
  std::vector<WorldEvent> events{};
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Decoded decoded = Dispatch(row.header, row.body);
    // Rows that expect no events must still pass without a failure: a sync body that is too short
    // is ignored, not reported.
    EXPECT_FALSE(decoded.failureKind) << decoded.failure;
    EXPECT_TRUE(SameEvents(decoded.events, row.events));
  }
}

// In order: id, angle, x, y, four unread bytes, type, race, two unread bytes, state flags, affect
// flags. The affect flags set the highest and the lowest of 64 bits, so a cut to 32 bits would be
// noticed.
std::vector<uint8_t> AddBody() {
  return ByteWriter()
      .U32(0x01020304)
      .F32(90.5f)
      .I32(-1000)
      .I32(2000)
      .U32(0xEEEEEEEE)
      .U8(2)
      .U16(20001)
      .U16(0xEEEE)
      .U8(7)
      .U64(0x8000000000000001ULL)
      .Take();
}

// Packets 19 and 24: id, armour, weapon, head, hair, two unread bytes, state flags, affect flags, guild,
// alignment, pk mode, mount.
std::vector<uint8_t> LookBody() {
  return ByteWriter()
      .U32(9)
      .U16(11)
      .U16(12)
      .U16(13)
      .U16(14)
      .U16(0xEEEE)
      .U8(5)
      .U64(0xF0)
      .U32(4242)
      .I16(-300)
      .U8(2)
      .I32(20101)
      .Take();
}

// One look packet gives two events, the guild first. The guild id is not part of the appearance,
// and Empire stays 0 because this packet has no such field.
std::vector<WorldEvent> LookEvents() {
  const PlayerAppearance look{.Armor = 11,
                              .Weapon = 12,
                              .Head = 13,
                              .Hair = 14,
                              .Empire = 0,
                              .Alignment = -300,
                              .PkMode = 2,
                              .Mount = 20101,
                              .AffectFlags = 0xF0,
                              .HasAffectFlags = true,
                              .StateFlags = 5,
                              .HasStateFlags = true};
  return {WorldEvent{.Kind = WorldKind::Guild, .Vid = 9, .GuildId = 4242},
          WorldEvent{.Kind = WorldKind::Appearance, .Vid = 9, .Appearance = Share(look)}};
}

// The state flags, 7 here, arrive in the event's Value; the appearance does not claim to have
// them.
TEST(DispatchActorsTest, ActorAddCarriesOnlyTheAffectFlags) {
  const PlayerAppearance flags{.AffectFlags = 0x8000000000000001ULL, .HasAffectFlags = true};
  ExpectCases({{"add",
                1,
                AddBody(),
                {WorldEvent{.Kind = WorldKind::Add,
                            .Vid = 0x01020304,
                            .X = -1000,
                            .Y = 2000,
                            .Race = 20001,
                            .Type = 2,
                            .Value = 7,
                            .Angle = 90.5f,
                            .Appearance = Share(flags)}}}});
}

TEST(DispatchActorsTest, PlayerLookPacketsGiveGuildThenFullAppearance) {
  ExpectCases({{"19", 19, LookBody(), LookEvents()}, {"24", 24, LookBody(), LookEvents()}});
}

TEST(DispatchActorsTest, PlayerNameGivesNameThenAppearanceWithoutFlagWords) {
  // The name takes a fixed 25 bytes whatever its length. After the four look fields come empire,
  // guild, the number that ends up in Value, alignment, pk mode and mount. The guild id goes out
  // with the name event, not in an event of its own as for packets 19 and 24.
  const std::vector<uint8_t> body = ByteWriter()
                                        .U32(9)
                                        .Field("Ionel", 25)
                                        .U16(11)
                                        .U16(12)
                                        .U16(13)
                                        .U16(14)
                                        .U8(2)
                                        .U32(4242)
                                        .I32(77)
                                        .I16(-5)
                                        .U8(1)
                                        .I32(20102)
                                        .Take();
  const PlayerAppearance look{
      .Armor = 11, .Weapon = 12, .Head = 13, .Hair = 14, .Empire = 2, .Alignment = -5, .PkMode = 1, .Mount = 20102};
  ExpectCases({{"136",
                136,
                body,
                {WorldEvent{.Kind = WorldKind::Name, .Vid = 9, .GuildId = 4242, .Value = 77, .Text = "Ionel"},
                 WorldEvent{.Kind = WorldKind::Appearance, .Vid = 9, .Appearance = Share(look)}}}});
}

TEST(DispatchActorsTest, MovementAndSync) {
  // Kind, an unread byte, rotation, id, x, y, the server's clock and the duration. The clock,
  // 123456 here, does not reach the event.
  const std::vector<uint8_t> move =
      ByteWriter().U8(2).U8(0xEE).U8(72).U32(555).I32(-5).I32(6).U32(123456).I32(250).Take();
  // A sync entry takes 12 bytes: id, x and y. These 25 bytes therefore hold two entries and one
  // byte over, while a body of 11 bytes holds none.
  const std::vector<uint8_t> sync = ByteWriter().U32(1).I32(10).I32(20).U32(2).I32(-30).I32(40).U8(0xEE).Take();
  ExpectCases({
      {"move, rotation 72 is a full turn",
       3,
       move,
       {WorldEvent{.Kind = WorldKind::Move, .Vid = 555, .X = -5, .Y = 6, .Type = 2, .Duration = 250, .Angle = 360.0f}}},
      {"sync of 25 bytes ignores the last byte",
       5,
       sync,
       {WorldEvent{.Kind = WorldKind::Sync, .Vid = 1, .X = 10, .Y = 20},
        WorldEvent{.Kind = WorldKind::Sync, .Vid = 2, .X = -30, .Y = 40}}},
      {"empty sync", 5, {}, {}},
      {"sync of 11 bytes", 5, std::vector<uint8_t>(11, 1), {}},
      {"walk", 111, ByteWriter().U32(5).U8(3).Take(), {WorldEvent{.Kind = WorldKind::Walk, .Vid = 5, .Value = 3}}},
      {"warp",
       65,
       ByteWriter().I32(100).I32(-200).U32(0xEEEEEEEE).U16(30005).Take(),
       {WorldEvent{.Kind = WorldKind::Warp, .X = 100, .Y = -200, .Value = 30005}}},
  });
}

// Each of these bodies gives exactly one event. An id may use all 32 bits, as 0xFFFFFFFF does, and
// damage keeps its sign. The target packet ends in eight bytes that are not passed on.
TEST(DispatchActorsTest, SingleActorPackets) {
  ExpectCases({
      {"remove", 2, ByteWriter().U32(77).Take(), {WorldEvent{.Kind = WorldKind::Remove, .Vid = 77}}},
      {"dead", 14, ByteWriter().U32(0xFFFFFFFF).Take(), {WorldEvent{.Kind = WorldKind::Dead, .Vid = 0xFFFFFFFF}}},
      {"special", 114, ByteWriter().U8(4).U32(6).Take(), {WorldEvent{.Kind = WorldKind::Special, .Vid = 6, .Type = 4}}},
      {"fly",
       70,
       ByteWriter().U8(1).U32(2).U32(3).Take(),
       {WorldEvent{.Kind = WorldKind::Fly, .Vid = 2, .TargetVid = 3, .Type = 1}}},
      {"pvp",
       41,
       ByteWriter().U32(1).U32(2).U8(3).Take(),
       {WorldEvent{.Kind = WorldKind::Pvp, .Vid = 1, .TargetVid = 2, .Type = 3}}},
      {"target",
       63,
       ByteWriter().U32(8).U8(55).U64(~0ULL).Take(),
       {WorldEvent{.Kind = WorldKind::Target, .Vid = 8, .Value = 55}}},
      {"damage",
       135,
       ByteWriter().U32(8).U8(3).I32(-1234).Take(),
       {WorldEvent{.Kind = WorldKind::Damage, .Vid = 8, .Type = 3, .Value = -1234}}},
      {"dig motion",
       134,
       ByteWriter().U32(8).U32(9).U8(1).Take(),
       {WorldEvent{.Kind = WorldKind::DigMotion, .Vid = 8, .TargetVid = 9, .Value = 1}}},
  });
}

// The four bytes after the kind change their meaning with it: for kind 5 they are the fish and go
// to Race, for kind 2 they are an actor's id and go to Vid. The last byte is a rotation in steps
// of 5 degrees, so 18 gives 90 and 1 gives 5.
TEST(DispatchActorsTest, FishingNamesTheFishOnlyForKindFive) {
  ExpectCases({
      {"kind 5: a catch",
       89,
       ByteWriter().U8(5).I32(27803).U8(18).Take(),
       {WorldEvent{.Kind = WorldKind::Fishing, .Race = 27803, .Type = 5, .Angle = 90.0f}}},
      {"kind 2: an actor",
       89,
       ByteWriter().U8(2).U32(4040).U8(1).Take(),
       {WorldEvent{.Kind = WorldKind::Fishing, .Vid = 4040, .Type = 2, .Angle = 5.0f}}},
  });
}

// Phases 6 and 5 become Dead and Revived without an actor id, so Vid keeps its default. Phases 1
// and 3 give no event here and are no failure either.
TEST(DispatchActorsTest, PhasesDuringPlay) {
  ExpectCases({
      {"phase 6", 253, {6}, {WorldEvent{.Kind = WorldKind::Dead}}},
      {"phase 5", 253, {5}, {WorldEvent{.Kind = WorldKind::Revived}}},
      {"phase 1", 253, {1}, {}},
      {"phase 3 straight into Dispatch", 253, {3}, {}},
  });
}

}  // namespace
}  // namespace Kelvox::Testing
