/*
 * Checks how quest packets become world events: dialogs, quest records, confirmations and map
 * targets. DialogBody and QuestHead build the bytes, Head builds the matching expected record, and
 * Dispatch decodes them under the header number. The quest record is the delicate one, since its
 * flag byte decides which fields follow and a field read wrongly shifts the ones behind it.
 * Malformed bodies must fail as InvalidData with a fixed message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ByteWriter.h"
#include "protocol/support/DecodedEvents.h"

namespace Kelvox::Testing {
namespace {

using Network::QuestUpdate;
using Platform::ByteWriter;
using Platform::ErrorKind;

// The declared length is passed apart from the text, so that a test can make the two disagree.
std::vector<uint8_t> DialogBody(uint8_t type, uint16_t declared, std::span<const uint8_t> text) {
  return ByteWriter().U8(type).U16(declared).Raw(text).Take();
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(DispatchQuestTest, DialogTextIsTheDeclaredBytesWithoutTrailingNuls) {
  struct Row {
    const char* name = "";
    std::vector<uint8_t> body{};
    std::string text{};
  };
  std::vector<uint8_t> padded = Bytes("[ENTER]Bună ziua");
  // Taken before the zeros are added: 17 bytes of text plus 3 make 20, so the padding lies inside
  // the declared length and has to be trimmed, not cut off by the length.
  const auto declared = static_cast<uint16_t>(padded.size() + 3);
  padded.insert(padded.end(), {0, 0, 0});
  // A lone 0xE3 at the end is not valid UTF-8; in code page 1250 it is the letter ă. The expected
  // text is UTF-8, like that of the row before, whose bytes are UTF-8 already.
  const std::vector<uint8_t> cp1250{'[', 'E', 'N', 'T', 'E', 'R', ']', 'B', 'u', 'n', 0xE3};
  const std::vector<Row> rows{
      {"trailing NULs are dropped", DialogBody(1, declared, padded), "[ENTER]Bună ziua"},
      {"code page 1250", DialogBody(1, static_cast<uint16_t>(cp1250.size()), cp1250), "[ENTER]Bună"},
      {"bytes past the declared length are not text", DialogBody(1, 5, Bytes("[DONE]extra")), "[DONE"},
      {"an empty script", DialogBody(1, 0, {}), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(SameEvents(Dispatch(45, row.body).events,
                           {WorldEvent{.Kind = WorldKind::Dialog, .Type = 1, .Text = row.text}}));
  }
}

// The first body has 2 of the 3 head bytes. The second declares 10 bytes of text and brings 9.
// Only too little text is an error; surplus bytes are ignored, as the test above shows.
TEST(DispatchQuestTest, MalformedDialogsFail) {
  EXPECT_TRUE(FailedWith(Dispatch(45, std::vector<uint8_t>{1, 5}), ErrorKind::InvalidData, "Incomplete quest dialog."));
  EXPECT_TRUE(FailedWith(Dispatch(45, DialogBody(1, 10, Bytes("123456789"))), ErrorKind::InvalidData,
                         "Invalid quest dialog length."));
}

// The quest record's fixed part: index, category, flags.
ByteWriter QuestHead(uint8_t flags) {
  ByteWriter body;
  body.U16(501).U16(3).U8(flags);
  return body;
}

QuestUpdate Head(uint8_t flags) { return QuestUpdate{.Index = 501, .Category = 3, .Flags = flags}; }

// The wire side uses plain numbers and the expected side the named flags, so a changed flag value
// makes the rows disagree. Fields follow from the lowest bit to the highest, and an absent one
// takes no bytes at all.
TEST(DispatchQuestTest, EachFlagReadsItsFieldInFlagOrder) {
  struct Row {
    const char* name = "";
    std::vector<uint8_t> body{};
    QuestUpdate quest{};
  };
  QuestUpdate begin = Head(QuestUpdate::BeginFlag);
  begin.Begin = true;
  QuestUpdate title = Head(QuestUpdate::TitleFlag);
  title.Title = "Lupii din Tamsko";
  QuestUpdate clock = Head(QuestUpdate::ClockFlag);
  clock.Clock = "Timp rămas";
  QuestUpdate seconds = Head(QuestUpdate::SecondsFlag);
  seconds.Seconds = -90;
  QuestUpdate counter = Head(QuestUpdate::CounterFlag);
  counter.Counter = "Lupi";
  QuestUpdate count = Head(QuestUpdate::CountFlag);
  count.Count = 12;
  QuestUpdate icon = Head(QuestUpdate::IconFlag);
  icon.Icon = "scroll_open.tga";
  QuestUpdate all = Head(0xFF);
  // A zero begin byte and a missing one both leave Begin false; Flags is what keeps them apart.
  all.Begin = false;
  all.Title = "T";
  all.Clock = "C";
  all.Seconds = 7;
  all.Counter = "N";
  all.Count = 8;
  all.Icon = "I";
  // Bit 7 has no field of its own. With all flags set, the body is the 5-byte head plus 1 + 31 +
  // 17 + 4 + 17 + 4 + 25 = 99 bytes.
  const std::vector<Row> rows{
      {"none", QuestHead(0).Take(), Head(0)},
      {"begin", QuestHead(1).U8(2).Take(), begin},
      {"begin byte zero ends the quest", QuestHead(1).U8(0).Take(), Head(1)},
      {"title", QuestHead(2).Field("Lupii din Tamsko", 31).Take(), title},
      {"clock", QuestHead(4).Field("Timp rămas", 17).Take(), clock},
      {"seconds", QuestHead(8).I32(-90).Take(), seconds},
      {"counter", QuestHead(16).Field("Lupi", 17).Take(), counter},
      {"count", QuestHead(32).I32(12).Take(), count},
      {"icon", QuestHead(64).Field("scroll_open.tga", 25).Take(), icon},
      {"every part, and bit 7 adds nothing",
       QuestHead(0xFF).U8(0).Field("T", 31).Field("C", 17).I32(7).Field("N", 17).I32(8).Field("I", 25).Take(), all},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Decoded decoded = Dispatch(81, row.body);
    EXPECT_FALSE(decoded.failureKind) << decoded.failure;
    EXPECT_TRUE(SameEvents(decoded.events, {WorldEvent{.Kind = WorldKind::Quest, .Quest = Share(row.quest)}}));
  }
}

TEST(DispatchQuestTest, ShortQuestRecordsFail) {
  struct Row {
    const char* name = "";
    std::vector<uint8_t> body{};
    std::string message{};
  };
  // A body below the 5-byte head has its own message, and a field that runs out has another. Cuts
  // are one byte deep where possible: 30 of 31 for the title, 3 of 4 for the seconds behind a
  // whole clock, 24 of 25 for the icon behind all the other fields.
  const std::vector<Row> rows{
      {"empty", {}, "Incomplete quest packet"},
      {"four bytes", {1, 0, 3, 0}, "Incomplete quest packet"},
      {"begin missing", QuestHead(1).Take(), "Truncated quest field"},
      {"title one byte short", QuestHead(2).Zeros(30).Take(), "Truncated quest field"},
      {"seconds cut after the clock", QuestHead(4 | 8).Zeros(17 + 3).Take(), "Truncated quest field"},
      {"icon missing after the rest", QuestHead(0x7F).Zeros(1 + 31 + 17 + 4 + 17 + 4 + 24).Take(),
       "Truncated quest field"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(FailedWith(Dispatch(81, row.body), ErrorKind::InvalidData, row.message));
  }
}

// The number -4 links the three target packets: create, update and delete each put it in Value, so
// a receiver can match them. It is signed, as are the coordinates. The target's own id comes only
// with the create packet and goes to TargetVid.
TEST(DispatchQuestTest, ConfirmationAndTargets) {
  EXPECT_TRUE(SameEvents(
      Dispatch(46, ByteWriter().Field("Accepți?", 65).I32(30).U32(0xC0FFEE).Take()).events,
      {WorldEvent{.Kind = WorldKind::QuestConfirm, .TargetVid = 0xC0FFEE, .Duration = 30, .Text = "Accepți?"}}));
  EXPECT_TRUE(SameEvents(
      Dispatch(125, ByteWriter().I32(-4).Field("Lup alb", 33).U32(777).U8(2).Take()).events,
      {WorldEvent{.Kind = WorldKind::QuestTargetCreate, .TargetVid = 777, .Type = 2, .Value = -4, .Text = "Lup alb"}}));
  EXPECT_TRUE(SameEvents(Dispatch(123, ByteWriter().I32(-4).I32(1000).I32(-2000).Take()).events,
                         {WorldEvent{.Kind = WorldKind::QuestTargetUpdate, .X = 1000, .Y = -2000, .Value = -4}}));
  EXPECT_TRUE(SameEvents(Dispatch(124, ByteWriter().I32(-4).Take()).events,
                         {WorldEvent{.Kind = WorldKind::QuestTargetDelete, .Value = -4}}));
}

}  // namespace
}  // namespace Kelvox::Testing
