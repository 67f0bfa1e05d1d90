/*
 * Decodes chat, whispers and items on the ground, and fixes how the bytes of a text become UTF-8.
 * Free texts run to the end of the body without a length, while names sit in fixed fields of 25
 * bytes. Both kinds follow one rule for decoding, so each text row is tried as a chat line and as
 * an owner's name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ByteWriter.h"
#include "protocol/support/DecodedEvents.h"

namespace Kelvox::Testing {
namespace {

using Platform::ByteWriter;

// Six bytes come before the text: the type, the actor's id and the byte that ends up in Value.
std::vector<uint8_t> ChatBody(std::span<const uint8_t> text) {
  return ByteWriter().U8(3).U32(4040).U8(1).Raw(text).Take();
}

// The text begins after 26 bytes, the type and the sender's field.
std::vector<uint8_t> WhisperBody(std::string_view sender, std::span<const uint8_t> text) {
  return ByteWriter().U8(5).Field(sender, 25).Raw(text).Take();
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(DispatchChatTest, ChatAndWhisper) {
  const std::vector<uint8_t> hello = Bytes("Salut!");
  EXPECT_TRUE(SameEvents(Dispatch(4, ChatBody(hello)).events,
                         {WorldEvent{.Kind = WorldKind::Chat, .Vid = 4040, .Type = 3, .Value = 1, .Text = "Salut!"}}));
  EXPECT_TRUE(SameEvents(Dispatch(34, WhisperBody("Maria", hello)).events,
                         {WorldEvent{.Kind = WorldKind::Whisper, .Type = 5, .Text = "Salut!", .Sender = "Maria"}}));
}

// Each short body lacks one byte of the fixed part: 5 of 6 for chat, 25 of 26 for a whisper. Such
// a body gives no event, not one with half its fields.
TEST(DispatchChatTest, ShortChatAndWhisperBodiesGiveNothing) {
  EXPECT_TRUE(SameEvents(Dispatch(4, std::vector<uint8_t>(5, 'a')).events, {}));
  EXPECT_TRUE(SameEvents(Dispatch(4, {}).events, {}));
  EXPECT_TRUE(SameEvents(Dispatch(34, std::vector<uint8_t>(25, 'a')).events, {}));
  // The shortest bodies that carry the fields give an empty text.
  EXPECT_TRUE(SameEvents(Dispatch(4, ChatBody({})).events,
                         {WorldEvent{.Kind = WorldKind::Chat, .Vid = 4040, .Type = 3, .Value = 1}}));
  EXPECT_TRUE(SameEvents(Dispatch(34, WhisperBody("Maria", {})).events,
                         {WorldEvent{.Kind = WorldKind::Whisper, .Type = 5, .Sender = "Maria"}}));
}

TEST(DispatchChatTest, TextsAreUtf8ElseCodePage1250CutAtTheFirstNul) {
  struct Row {
    const char* name = "";
    std::vector<uint8_t> bytes{};
    std::string text{};
  };
  // The choice is made once for the whole text: C3 A9 alone is valid UTF-8 for é, but with E3
  // after it all three bytes are read by the code page and give Ă©ă. The cut at the NUL comes
  // first, so an E3 behind it changes nothing.
  const std::vector<Row> rows{
      {"valid UTF-8 is kept", Bytes("Ștefan și Ăîâ"), "Ștefan și Ăîâ"},
      {"code page 1250", {'S', 0xAA, 0xE3, 'n', 0xFE}, "SŞănţ"},
      {"one bad byte turns the whole text to the code page", {0xC3, 0xA9, 0xE3}, "Ă©ă"},
      {"an unassigned byte keeps its code", {0x81}, "\xC2\x81"},
      {"cut at the first NUL", {'a', 'b', 0, 'c'}, "ab"},
      {"bytes after the NUL do not decide the decoding", {0xC3, 0xA9, 0, 0xE3}, "é"},
      {"a leading NUL leaves nothing", {0, 'x'}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Decoded chat = Dispatch(4, ChatBody(row.bytes));
    ASSERT_EQ(chat.events.size(), 1u);
    EXPECT_EQ(chat.events[0].Text, row.text);
    // A fixed field follows the same rule.
    std::vector<uint8_t> owner = ByteWriter().U32(1).Field(row.bytes, 25).Take();
    // The longest row has 18 bytes and fits the field of 25, so the width cuts no text and both
    // results must agree.
    const Decoded ground = Dispatch(31, owner);
    ASSERT_EQ(ground.events.size(), 1u);
    EXPECT_EQ(ground.events[0].Text, row.text);
  }
}

// The add packet holds x, y, four unread bytes, the item's id on the ground and its kind, which
// goes to Race. An owner field of zeros still gives an event, with an empty name.
TEST(DispatchChatTest, GroundItems) {
  EXPECT_TRUE(SameEvents(Dispatch(26, ByteWriter().I32(-10).I32(20).U32(~0U).U32(900).I32(27001).Take()).events,
                         {WorldEvent{.Kind = WorldKind::GroundAdd, .Vid = 900, .X = -10, .Y = 20, .Race = 27001}}));
  EXPECT_TRUE(SameEvents(Dispatch(27, ByteWriter().U32(900).Take()).events,
                         {WorldEvent{.Kind = WorldKind::GroundRemove, .Vid = 900}}));
  EXPECT_TRUE(SameEvents(Dispatch(31, ByteWriter().U32(900).Field("Ionel", 25).Take()).events,
                         {WorldEvent{.Kind = WorldKind::GroundOwner, .Vid = 900, .Text = "Ionel"}}));
  EXPECT_TRUE(SameEvents(Dispatch(31, ByteWriter().U32(900).Zeros(25).Take()).events,
                         {WorldEvent{.Kind = WorldKind::GroundOwner, .Vid = 900}}));
}

}  // namespace
}  // namespace Kelvox::Testing
