/*
 * Decodes the packets about the player's own character: the full list of points, a change of one
 * point, skill levels, quick slots and affects. Points are 64 bits wide on the wire, and the tests
 * fix which of them stay that wide in their event and which are clamped to 32 bits. They also fix
 * the order: the general event comes first, the event of the single point after it. Expected
 * values are derived from a field's position, so a reading shifted by one field gives a wrong
 * number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/ByteWriter.h"
#include "protocol/support/DecodedEvents.h"

namespace Kelvox::Testing {
namespace {

using Platform::ByteWriter;

constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();
// The low 32 bits of 2^40 are all zero, so a plain cut to 32 bits would give 0 and could not pass
// for the clamped maximum.
constexpr int64_t Big = int64_t{1} << 40;

// Point n holds n * 1000 + 7, so a value tells its own index: 21007 can only come from point 21.
// Four points are then replaced to try the limits.
std::vector<int64_t> Points() {
  std::vector<int64_t> points(255);
  for (size_t n = 0; n < points.size(); ++n) points[n] = static_cast<int64_t>(n) * 1000 + 7;
  points[3] = Big;             // experience is raw
  points[5] = -7;              // health clamps to 0
  points[6] = Big;             // and to the int32 maximum
  points[11] = 5'000'000'000;  // gold is raw
  return points;
}

// The first event carries all 255 points as they came, the -7 of point 5 included; clamping
// touches only the single events. Those follow in rising order of index: 1, 3, 4, 5, 6, 7, 8, 11,
// 21 and 28.
TEST(DispatchCharacterTest, CharacterPointsGiveElevenEventsInOrder) {
  const std::vector<int64_t> points = Points();
  ByteWriter body;
  for (const int64_t point : points) body.I64(point);
  const Decoded decoded = Dispatch(16, body.Data());
  EXPECT_FALSE(decoded.failureKind) << decoded.failure;
  EXPECT_TRUE(SameEvents(decoded.events, {
                                             WorldEvent{.Kind = WorldKind::CharacterStats, .Stats = Share(points)},
                                             WorldEvent{.Kind = WorldKind::Level, .Value = 1007},
                                             WorldEvent{.Kind = WorldKind::Experience, .Amount = Big},
                                             WorldEvent{.Kind = WorldKind::NextExperience, .Amount = 4007},
                                             WorldEvent{.Kind = WorldKind::Health, .Value = 0},
                                             WorldEvent{.Kind = WorldKind::MaxHealth, .Value = Max32},
                                             WorldEvent{.Kind = WorldKind::Mana, .Value = 7007},
                                             WorldEvent{.Kind = WorldKind::MaxMana, .Value = 8007},
                                             WorldEvent{.Kind = WorldKind::Gold, .Amount = 5'000'000'000},
                                             WorldEvent{.Kind = WorldKind::CastingSpeed, .Value = 21007},
                                             WorldEvent{.Kind = WorldKind::SkillPoints, .Value = 28007},
                                         }));
}

// Three unread bytes, the actor's id, the point's number, then the change and the new value in 64
// bits each.
std::vector<uint8_t> PointChange(uint8_t point, int64_t change, int64_t value) {
  return ByteWriter().Zeros(3).U32(31).U8(point).I64(change).I64(value).Take();
}

TEST(DispatchCharacterTest, PointChangeGivesThePointThenItsOwnEvent) {
  struct Row {
    uint8_t point = 0;
    int64_t value = 0;
    // The event expected after the general one; empty for points that have none of their own.
    std::vector<WorldEvent> second{};
  };
  // Health is clamped on both sides, -7 to 0 and 2^40 to the int32 maximum, while point 4 keeps
  // its -9. Point 25 gives a named effect in place of a number. Point 255 lies past the full list,
  // whose last index is 254, and still gives the general event.
  const std::vector<Row> rows{
      {1, 90, {WorldEvent{.Kind = WorldKind::Level, .Vid = 31, .Value = 90}}},
      {3, Big, {WorldEvent{.Kind = WorldKind::Experience, .Vid = 31, .Amount = Big}}},
      {4, -9, {WorldEvent{.Kind = WorldKind::NextExperience, .Vid = 31, .Amount = -9}}},
      {5, -7, {WorldEvent{.Kind = WorldKind::Health, .Vid = 31, .Value = 0}}},
      {5, Big, {WorldEvent{.Kind = WorldKind::Health, .Vid = 31, .Value = Max32}}},
      {6, 500, {WorldEvent{.Kind = WorldKind::MaxHealth, .Vid = 31, .Value = 500}}},
      {7, 40, {WorldEvent{.Kind = WorldKind::Mana, .Vid = 31, .Value = 40}}},
      {8, 400, {WorldEvent{.Kind = WorldKind::MaxMana, .Vid = 31, .Value = 400}}},
      {11, 5'000'000'000, {WorldEvent{.Kind = WorldKind::Gold, .Vid = 31, .Amount = 5'000'000'000, .Delta = -250}}},
      {21, 120, {WorldEvent{.Kind = WorldKind::CastingSpeed, .Vid = 31, .Value = 120}}},
      {25, 3, {WorldEvent{.Kind = WorldKind::PointEffect, .Vid = 31, .Text = "SKILLUP"}}},
      {28, 2, {WorldEvent{.Kind = WorldKind::SkillPoints, .Vid = 31, .Value = 2}}},
      {2, 77, {}},
      {255, 77, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.point));
    // Every row sends a change of -250, but only the gold event passes it on, as Delta.
    const Decoded decoded = Dispatch(17, PointChange(row.point, -250, row.value));
    // The general event holds the value unclamped, even where the second event clamps it.
    std::vector<WorldEvent> expected{
        WorldEvent{.Kind = WorldKind::CharacterPoint, .Vid = 31, .Type = row.point, .Amount = row.value}};
    expected.insert(expected.end(), row.second.begin(), row.second.end());
    EXPECT_TRUE(SameEvents(decoded.events, expected));
  }
}

// 255 records of six bytes: a byte that fills both Race and Type, the level, and four unread
// bytes. Levels run from 255 down to 1, which shows that the byte is read as unsigned and that no
// record is taken for another.
TEST(DispatchCharacterTest, SkillLevelsGiveOneEventPerSkill) {
  ByteWriter body;
  for (int index = 0; index < 255; ++index)
    body.U8(static_cast<uint8_t>(index)).U8(static_cast<uint8_t>(255 - index)).U32(~0U);
  std::vector<WorldEvent> expected;
  for (int index = 0; index < 255; ++index) {
    expected.push_back(WorldEvent{.Kind = WorldKind::SkillLevel, .Race = index, .Type = index, .Value = 255 - index});
  }
  EXPECT_TRUE(SameEvents(Dispatch(76, body.Data()).events, expected));
}

TEST(DispatchCharacterTest, SmallCharacterPackets) {
  struct Row {
    const char* name = "";
    uint8_t header = 0;
    std::vector<uint8_t> body{};
    WorldEvent event{};
  };
  // The slot goes to X, and for a swap the second slot goes to Y. The affect packets put the point
  // in X and the flag in Race; the four bytes that end the add packet are not passed on.
  const std::vector<Row> rows{
      {"skill group", 112, {2}, WorldEvent{.Kind = WorldKind::SkillGroup, .Value = 2}},
      {"quick slot set", 28, {3, 1, 44}, WorldEvent{.Kind = WorldKind::QuickSlotSet, .X = 3, .Type = 1, .Value = 44}},
      {"quick slot delete", 29, {7}, WorldEvent{.Kind = WorldKind::QuickSlotDelete, .X = 7}},
      {"quick slot swap", 30, {7, 2}, WorldEvent{.Kind = WorldKind::QuickSlotSwap, .X = 7, .Y = 2}},
      {"affect add", 126, ByteWriter().I32(210).U8(19).I32(-15).I32(0x40).I32(1800).U32(~0U).Take(),
       WorldEvent{.Kind = WorldKind::AffectAdd, .X = 19, .Race = 0x40, .Type = 210, .Value = -15, .Duration = 1800}},
      {"affect remove", 127, ByteWriter().I32(210).U8(19).Take(),
       WorldEvent{.Kind = WorldKind::AffectRemove, .X = 19, .Type = 210}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(SameEvents(Dispatch(row.header, row.body).events, {row.event}));
  }
}

}  // namespace
}  // namespace Kelvox::Testing
