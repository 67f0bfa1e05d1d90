/*
 * Checks how chat text is turned into bytes and which lines reach the server at all. The encoder
 * tests call EncodeChatText directly, first with picked characters and then against the C
 * library's own converter. The SendChatTest cases write through an open channel and read at the
 * other end, using a sentinel to prove that a dropped line left no bytes. The channel remembers
 * the last command, so the order of the calls matters within the replay and password tests.
 */
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/ByteWriter.h"
#include "protocol/KelvoChannel.h"
#include "protocol/support/GameServerFixture.h"

namespace Kelvox::Testing {
namespace {

using Network::KelvoChannel;
using Platform::ByteWriter;

// The value itself has no meaning to the tests; ExpectWritten only needs to send and expect the
// same one.
constexpr uint8_t SentinelAnswer = 0x5A;

// Packet 3 as the server reads it: header, total length, type, the text bytes, NUL.
std::vector<uint8_t> ChatPacket(uint8_t type, std::span<const uint8_t> text) {
  // The length counts the whole packet: 1 byte of header, 2 of length, 1 of type and 1 of NUL
  // around the text. "salut" therefore gives 5 + 5 = 10.
  return ByteWriter().U8(3).U16(uint16_t(text.size() + 5)).U8(type).Raw(text).U8(0).Take();
}

std::vector<uint8_t> ChatPacket(uint8_t type, std::string_view text) {
  return ChatPacket(type, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Repeats a string and not a char, because a letter such as "ș" takes two bytes in UTF-8.
std::string Times(std::string_view text, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

// One character of code page 1250 as glibc decodes it; nullopt for a byte the code page leaves unassigned.
std::optional<std::string> IconvDecode(uint8_t byte) {
  // The target encoding comes first, then the source.
  iconv_t converter = iconv_open("UTF-8", "CP1250");
  // A missing converter gives the same nullopt as an unassigned byte, so callers must first try a
  // byte that is known to decode.
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in = static_cast<char>(byte);
  std::array<char, 8> out{};
  // iconv moves these pointers and lowers the counters as it works, so it needs variables it can
  // change.
  char* inPointer = &in;
  char* outPointer = out.data();
  size_t inLeft = 1;
  size_t outLeft = out.size();
  const size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (converted == static_cast<size_t>(-1)) return std::nullopt;
  // outLeft is what remains of the 8 bytes, so the difference is what was written. The euro sign
  // takes 3 bytes and leaves 5.
  return std::string(out.data(), out.size() - outLeft);
}

TEST(EncodeChatTextTest, FoldsCommaBelowAndMapsByCodePage1250) {
  struct Case {
    const char* text = "";
    std::vector<uint8_t> bytes{};
  };
  // A character outside the code page becomes a question mark for each UTF-16 unit: "中" is one
  // unit and gives one, the emoji is a surrogate pair and gives two.
  const std::vector<Case> cases{
      {"ș", {0xBA}},
      {"Ș", {0xAA}},
      {"ț", {0xFE}},
      {"Ț", {0xDE}},
      {"ş", {0xBA}},  // the cedilla form the fold lands on
      {"€", {0x80}},
      {"ő", {0xF5}},
      {"ăâî", {0xE3, 0xE2, 0xEE}},
      {"\u0081", {0x81}},
      {"中", {'?'}},
      {"😀", {'?', '?'}},
      {"/Salut 1!", {'/', 'S', 'a', 'l', 'u', 't', ' ', '1', '!'}},
      {"", {}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(KelvoChannel::EncodeChatText(row.text), row.bytes);
  }
}

TEST(EncodeChatTextTest, AgreesWithGlibcOnEveryAssignedByte) {
  ASSERT_TRUE(IconvDecode('A')) << "glibc has no CP1250 converter here";
  const std::vector<uint8_t> unassigned{0x81, 0x83, 0x88, 0x90, 0x98};
  int assigned = 0;
  for (int byte = 0x01; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    const std::optional<std::string> character = IconvDecode(uint8_t(byte));
    if (!character) {
      // The converter may reject only the five listed bytes; a failure on any other would
      // otherwise be skipped unnoticed.
      EXPECT_NE(std::ranges::find(unassigned, byte), unassigned.end());
      continue;
    }
    if (byte >= 0x80) ++assigned;
    EXPECT_EQ(KelvoChannel::EncodeChatText(*character), std::vector<uint8_t>{uint8_t(byte)});
  }
  // The upper half has 128 bytes, and without the five unassigned ones 123 remain. The count shows
  // that the loop really compared them.
  EXPECT_EQ(assigned, 123);
  // The unassigned bytes stand for the C1 controls of the same value.
  for (const uint8_t byte : unassigned) {
    std::string control;
    // In UTF-8 the characters from U+0080 to U+00BF are 0xC2 followed by their own value, so
    // U+0081 is C2 81.
    control += char(0xC2);
    control += char(byte);
    EXPECT_EQ(KelvoChannel::EncodeChatText(control), std::vector<uint8_t>{byte});
  }
}

// Gives each test a fresh channel over an open connection, so no remembered command comes in from
// another test.
class SendChatTest : public GameServerFixture {
 protected:
  void SetUp() override {
    Open();
    // The client is moved into the channel, so from here on tests write through channel_ and not
    // client_.
    channel_ = std::make_unique<KelvoChannel>(std::move(client_));
  }

  // Checks that `send` wrote exactly `packet` (nothing when it is empty): the sentinel sent after it comes next.
  void ExpectWritten(const std::function<void()>& send, std::vector<uint8_t> packet) {
    send();
    channel_->SendAnswer(SentinelAnswer);
    // For a dropped line, the expected bytes are just 29 and the sentinel; anything that was
    // written after all would stand in their place.
    packet.insert(packet.end(), {29, SentinelAnswer});
    EXPECT_EQ(peer_->Read(packet.size()), packet);
  }

  void ExpectChat(std::string_view text, uint8_t type, std::vector<uint8_t> packet) {
    ExpectWritten([&] { channel_->SendChat(text, type); }, std::move(packet));
  }

  std::unique_ptr<KelvoChannel> channel_;
};

TEST_F(SendChatTest, CommandsGoInCodePage1250AndOtherLinesInUtf8) {
  // The leading slash selects the code page: "ș" shrinks to one byte, and "中", which has none, is
  // sent as a question mark.
  const std::vector<uint8_t> command{'/', 0xBA, ' ', 0xFE, ' ', 0x80, ' ', 0xF5, ' ', '?'};
  ExpectChat("/ș ț € ő 中", 0, ChatPacket(0, command));
  ExpectChat("Bună ziua, ș!", 0, ChatPacket(0, "Bună ziua, ș!"));
  ExpectChat("😀 ok", 3, ChatPacket(3, "😀 ok"));
}

TEST_F(SendChatTest, OnlyTypes0346AreSent) {
  for (const uint8_t type : {0, 3, 4, 6}) {
    SCOPED_TRACE(type);
    ExpectChat("salut", type, ChatPacket(type, "salut"));
  }
  // Other types are dropped silently: the call returns normally and the connection stays usable.
  for (const uint8_t type : {1, 2, 5, 7, 255}) {
    SCOPED_TRACE(type);
    ExpectChat("salut", type, {});
  }
}

TEST_F(SendChatTest, LimitCountsTheEncodedBytes) {
  // The longest text is 511 bytes; one more and the whole line is dropped, not cut short.
  ExpectChat(std::string(511, 'a'), 0, ChatPacket(0, std::string(511, 'a')));
  ExpectChat(std::string(512, 'a'), 0, {});
  // 510 comma-below letters after the slash are 1,021 UTF-8 bytes but 511 encoded ones.
  ExpectChat("/" + Times("ș", 510), 0, ChatPacket(0, [] {
               // Fills all 511 places with the letter and then overwrites the first with the
               // slash, which leaves 510 letters.
               std::vector<uint8_t> text(511, 0xBA);
               text[0] = '/';
               return text;
             }()));
  ExpectChat("/" + Times("ș", 511), 0, {});
  // A plain line keeps UTF-8: 256 comma-below letters are 512 bytes.
  ExpectChat(Times("ș", 255) + "a", 0, ChatPacket(0, Times("ș", 255) + "a"));
  ExpectChat(Times("ș", 256), 0, {});
}

TEST_F(SendChatTest, BlankAndNulTextsAreDropped) {
  for (const std::string text : {"", " ", "\t\r\n", "\u3000", "\u00A0\u2003 \u3000"}) {
    SCOPED_TRACE(text);
    ExpectChat(text, 0, {});
  }
  // The explicit length keeps the NUL and what follows it in the string. Such a line is dropped
  // whole and not sent up to the NUL.
  ExpectChat(std::string("ab\0c", 4), 0, {});
  ExpectChat(std::string("/cmd\0x", 6), 0, {});
}

TEST_F(SendChatTest, LoneSlashReplaysTheLastCommand) {
  const std::vector<uint8_t> dance{'/', 'd', 'a', 'n', 'c', 'e', ' ', 0xBA};
  // Nothing has been remembered yet, so a lone slash sends nothing, not even itself.
  ExpectChat("/", 0, {});
  ExpectChat("/dance ș", 0, ChatPacket(0, dance));
  // Kept as typed, in UTF-8, and encoded again at each replay.
  EXPECT_EQ(channel_->lastChatCommand, "/dance ș");
  ExpectChat("plain line", 0, ChatPacket(0, "plain line"));
  // The plain line did not replace the command, and the replay goes out with the type given now,
  // 3, not the 0 it was first sent with.
  ExpectChat("/", 3, ChatPacket(3, dance));
  // Restarting is a command of its own, not one the player typed.
  ExpectWritten([&] { channel_->SendRestart(true); }, ChatPacket(0, "/restart_town"));
  ExpectChat("/", 0, ChatPacket(0, dance));
}

TEST_F(SendChatTest, PasswordCommandsAreSentButNeverKeptOrReplayed) {
  const std::array<std::string, 3> secrets{"/safebox_password 1234", "/mall_password abc",
                                           "/safebox_change_password 1 2"};
  for (const std::string& secret : secrets) {
    SCOPED_TRACE(secret);
    ExpectChat(secret, 0, ChatPacket(0, secret));
    EXPECT_TRUE(channel_->lastChatCommand.empty());
    ExpectChat("/", 0, {});
  }
  ExpectChat("/ride", 0, ChatPacket(0, "/ride"));
  ExpectChat(secrets[0], 0, ChatPacket(0, secrets[0]));
  // A password command neither replaces nor clears what was remembered before it, so the slash
  // still replays the ride.
  EXPECT_EQ(channel_->lastChatCommand, "/ride");
  ExpectChat("/", 0, ChatPacket(0, "/ride"));
}

}  // namespace
}  // namespace Kelvox::Testing
