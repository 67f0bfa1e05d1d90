/*
 * Checks the exact bytes that the channel's send calls put on the wire, and that refused input
 * puts none there. Each test walks a table of cases over one open connection: the case's call runs
 * on the client channel, a fixed answer packet follows it, and the server side reads back the
 * expected length plus that answer. The cases of a test share the stream, so each must be read to
 * its end before the next call, or its leftovers would show up in the next comparison.
 */
#include <chrono>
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
using Rules = std::span<const KelvoChannel::SwitchbotRule>;

// Sent after every call: the server must read it right after the call's packet, or first when the call wrote nothing.
constexpr uint8_t SentinelAnswer = 0x5A;

// One accepted call with the plain bytes it must produce. The packet holds the call's own bytes
// only, as the sentinel is added when the two are compared.
struct SendCase {
  const char* name = "";
  // Rows whose lambda captures by reference point at locals of the test, such as the rule and
  // offer lists, so a case must not outlive the test body that built it.
  std::function<void(KelvoChannel&)> send{};
  // Its length also sets how many bytes are read back, so it has to cover everything the call
  // writes, even when one call sends several packets in a row.
  std::vector<uint8_t> packet{};
};

// A call that must leave the stream untouched. It carries no packet because the sentinel alone is
// the expected result.
struct RefusedCase {
  const char* name = "";
  std::function<void(KelvoChannel&)> send{};
};

// Gives each test its own channel on a freshly opened connection, with the fixture's peer_ as the
// server side that reads what the channel wrote.
class SendCommandsTest : public GameServerFixture {
 protected:
  void SetUp() override {
    // The connection has to be opened before the next line, which hands the client end over.
    Open();
    // After this move client_ no longer holds the connection, so tests must send through channel_
    // and not through the fixture's member.
    channel_ = std::make_unique<KelvoChannel>(std::move(client_));
  }

  // What the server decrypts after `send`, up to and including the sentinel.
  std::vector<uint8_t> WrittenBy(const std::function<void(KelvoChannel&)>& send, size_t expected) {
    // The order of these three steps is the whole check: with the sentinel sent last, a surplus
    // byte from the call pushes it out of the window that is read, and the comparison fails.
    send(*channel_);
    channel_->SendAnswer(SentinelAnswer);
    // Reads the expected length plus 2. For a refused call that is 0 + 2 bytes, so anything the
    // call wrote would take the sentinel's place.
    return peer_->Read(expected + Sentinel().size());
  }

  // The answer packet in plain form: header 29, then the answer byte. The "answer" row of the
  // table checks this same layout with the value 3, so a change to that packet breaks both.
  static std::vector<uint8_t> Sentinel() { return {29, SentinelAnswer}; }

  // Takes its argument by value, so the bytes are added to a copy and the row's packet stays as
  // the table wrote it.
  static std::vector<uint8_t> FollowedBySentinel(std::vector<uint8_t> packet) {
    packet.insert(packet.end(), {29, SentinelAnswer});
    return packet;
  }

  // Owns the client end from SetUp until the test is destroyed.
  std::unique_ptr<KelvoChannel> channel_;
};

// Builds the expected bytes of long fields. For the emoji target it gives 24 question marks,
// because each of the twelve characters becomes two '?' bytes in the code page.
std::vector<uint8_t> Repeated(char letter, size_t count) { return std::vector<uint8_t>(count, uint8_t(letter)); }

// Ten is the number of rules a start needs; the refused table passes the first nine of these and
// expects nothing to be sent.
std::vector<KelvoChannel::SwitchbotRule> TenRules() {
  std::vector<KelvoChannel::SwitchbotRule> rules;
  // Attributes run from 1 to 10 and values from -300 to 600 in steps of 100. The first three
  // values are negative, so the sign of the 16-bit field is covered too.
  for (uint8_t i = 0; i < 10; ++i) rules.push_back({.Attribute = uint8_t(i + 1), .Value = int16_t(i * 100 - 300)});
  return rules;
}

// Row i has the cell i + 2, the count i + 1 and the slot i, so the small fields differ within a
// row and a swap between them changes the packet. PlayerShopPacket repeats these formulas, so the
// two must be changed together.
std::vector<KelvoChannel::PlayerOffer> Offers(size_t count) {
  std::vector<KelvoChannel::PlayerOffer> rows;
  for (size_t i = 0; i < count; ++i) {
    // For i = 0 this is cell 2, vnum 27001, Vode 1000000, count 1 and slot 0. The casts to a byte
    // lose nothing here, since the tests ask for 41 rows at most.
    rows.push_back({.Cell = uint16_t(i + 2), .Vnum = uint32_t(27001 + i), .Vode = uint32_t(1'000'000 + i),
                    .Count = uint8_t(i + 1), .Slot = uint8_t(i)});
  }
  return rows;
}

// Packet 55 as the table lays it out, for the rows of Offers().
std::vector<uint8_t> PlayerShopPacket(std::span<const uint8_t> sign, uint8_t duration, size_t rows) {
  // Built from the row number and not from the offers themselves, so a wrong field in the
  // channel's own conversion can't slip into the expected bytes as well.
  ByteWriter packet;
  // The row count comes before the duration, although the call takes the duration first. The sign
  // has a fixed field of 33 bytes, while the longest accepted sign has 30. This head takes 1 + 33
  // + 1 + 1 = 36 bytes.
  packet.U8(55).Field(sign, 33).U8(uint8_t(rows)).U8(duration);
  for (size_t i = 0; i < rows; ++i) {
    // A row takes 4 + 1 + 8 + 1 + 2 bytes here and 4 + 1 in the next statement, 21 in all. One row
    // therefore gives 36 + 21 = 57 bytes, and 40 rows give 36 + 840 = 876.
    packet.U32(uint32_t(27001 + i)).U8(uint8_t(i + 1)).Zeros(8).U8(1).U16(uint16_t(i + 2));
    packet.U32(uint32_t(1'000'000 + i)).U8(uint8_t(i));
  }
  return packet.Take();
}

// Covers each accepted layout together with the largest input that still fits, while the refused
// table below goes one step past many of the same limits. Quest input and messenger names are
// different: they are cut to 64 and 23 bytes, which leaves a zero at the end of their fields of 65
// and 24.
TEST_F(SendCommandsTest, EachCommandWritesItsExactPacket) {
  // The clock has to move before the server time is read. Nothing in this test moves it
  // afterwards, so the value below still holds when the position rows are sent.
  clock_.Advance(std::chrono::milliseconds(1500));
  const uint32_t serverTime = channel_->Transport().ServerTime();
  // With these two extras one call writes four packets: 51 for the main target, 53 for each extra
  // in list order, then 54 with the skill. With no extras, 51 is followed directly by 54.
  const std::vector<KelvoChannel::ShootTarget> extras{{.Vid = 200, .X = 1, .Y = 2}, {.Vid = 300, .X = -3, .Y = -4}};
  const std::vector<KelvoChannel::SwitchbotRule> rules = TenRules();
  const std::vector<KelvoChannel::PlayerOffer> oneRow = Offers(1);
  const std::vector<KelvoChannel::PlayerOffer> fortyRows = Offers(40);
  const std::vector<KelvoChannel::AlchemyItem> twoStones{{.Window = 5, .Cell = 0}, {.Window = 5, .Cell = 1}};
  // Fills all fifteen places of the alchemy packet, so no empty place follows. One more stone is
  // refused.
  const std::vector<KelvoChannel::AlchemyItem> fifteenStones(15, {.Window = 5, .Cell = 7});
  // The longest accepted whisper target: 24 bytes in a field of 25 leave one zero byte at the end.
  const std::string target24(24, 't');
  // The longest accepted whisper text. The packet's size field counts the whole packet, which is 1
  // + 2 + 25 + 254 + 1 = 283, or the text plus 29.
  const std::string text254(254, 'w');

  // Text is encoded in two ways. Whisper text stays UTF-8, so "Bună, ș" counts 9 bytes, while
  // names, signs, quest input and guild texts go out in a one-byte code page, where ș is 0xBA and
  // ț is 0xFE. The literal "Ofi\xFE" "er" is split because the 'e' would otherwise be read as a
  // further hex digit of the escape.
  const std::vector<SendCase> cases{
      {"position, moving", [](auto& c) { c.SendPosition(1000, -2000, 90, true); },
       ByteWriter().U8(7).U8(1).U8(0).U8(90).I32(1000).I32(-2000).U32(serverTime).Take()},
      {"position, standing", [](auto& c) { c.SendPosition(-1, 0x7FFFFFFF, 0, false); },
       ByteWriter().U8(7).U8(0).U8(0).U8(0).I32(-1).I32(0x7FFFFFFF).U32(serverTime).Take()},
      {"whisper, code page target, UTF-8 text", [](auto& c) { c.SendWhisper("Ștefan", "Bună, ș"); },
       ByteWriter().U8(19).U16(9 + 29).Field("\xAAtefan", 25).Text("Bună, ș").U8(0).Take()},
      {"whisper, 24-byte target and 254-byte text", [&](auto& c) { c.SendWhisper(target24, text254); },
       ByteWriter().U8(19).U16(254 + 29).Field(target24, 25).Text(text254).U8(0).Take()},
      // Twelve characters beyond the basic plane are 24 encoded bytes.
      {"whisper, target of twelve emoji", [](auto& c) { c.SendWhisper("😀😀😀😀😀😀😀😀😀😀😀😀", "x"); },
       ByteWriter().U8(19).U16(1 + 29).Field(Repeated('?', 24), 25).Text("x").U8(0).Take()},
      {"restart in town", [](auto& c) { c.SendRestart(true); },
       ByteWriter().U8(3).U16(18).U8(0).Text("/restart_town").U8(0).Take()},
      {"restart here", [](auto& c) { c.SendRestart(false); },
       ByteWriter().U8(3).U16(18).U8(0).Text("/restart_here").U8(0).Take()},
      {"quest button", [](auto& c) { c.SendQuestButton(0x80000005); }, ByteWriter().U8(66).U32(0x80000005).Take()},
      {"quest input", [](auto& c) { c.SendQuestInput("Răspuns ș"); },
       ByteWriter().U8(30).Field("R\xE3spuns \xBA", 65).Take()},
      {"quest input cut to 64 bytes", [](auto& c) { c.SendQuestInput(std::string(70, 'q')); },
       ByteWriter().U8(30).Field(Repeated('q', 64), 65).Take()},
      {"quest input, empty", [](auto& c) { c.SendQuestInput(""); }, ByteWriter().U8(30).Zeros(65).Take()},
      {"quest confirm", [](auto& c) { c.SendQuestConfirm(0x01020304, 1); },
       ByteWriter().U8(31).U8(1).U32(0x01020304).Take()},
      {"quest item", [](auto& c) { c.SendQuestItem(0xA0B0C0D0); }, ByteWriter().U8(114).U32(0xA0B0C0D0).Take()},
      {"answer", [](auto& c) { c.SendAnswer(3); }, ByteWriter().U8(29).U8(3).Take()},
      {"interaction 2 (attack)", [](auto& c) { c.SendInteraction(2, 0xCAFE); },
       ByteWriter().U8(2).U8(0).U32(0xCAFE).U8(0).U8(0).Take()},
      {"interaction 15 (pick up)", [](auto& c) { c.SendInteraction(15, 0xCAFE); },
       ByteWriter().U8(15).U32(0xCAFE).Take()},
      {"skill hit", [](auto& c) { c.SendSkillHit(35, 4001); }, ByteWriter().U8(2).U8(35).U32(4001).U8(0).U8(0).Take()},
      {"skill cast", [](auto& c) { c.SendSkillCast(35, 4001); },
       ByteWriter().U8(52).U8(35).Zeros(3).U32(4001).Take()},
      {"skill shoot with two extra targets", [&](auto& c) { c.SendSkillShoot(7, 100, -5, 6, extras); },
       ByteWriter()
           .U8(51).U32(100).I32(-5).I32(6)
           .U8(53).U32(200).I32(1).I32(2)
           .U8(53).U32(300).I32(-3).I32(-4)
           .U8(54).U8(7)
           .Take()},
      {"skill shoot alone", [](auto& c) { c.SendSkillShoot(9, 100, 5, 6, {}); },
       ByteWriter().U8(51).U32(100).I32(5).I32(6).U8(54).U8(9).Take()},
      {"quick skill", [](auto& c) { c.SendQuickSkill(3, 9); }, ByteWriter().U8(16).U8(3).U8(2).U8(9).Take()},
      {"quick skill delete", [](auto& c) { c.SendQuickSkillDelete(3); }, ByteWriter().U8(17).U8(3).Take()},
      {"fishing", [](auto& c) { c.SendFishing(180); }, ByteWriter().U8(82).U8(180).Take()},
      {"item use", [](auto& c) { c.SendItemUse(0x0102); }, ByteWriter().U8(11).U8(1).U16(0x0102).Take()},
      {"item move, stone bag to inventory", [](auto& c) { c.SendItemMove(5, 0x0107, 0, 5, 1); },
       ByteWriter().U8(13).U8(5).U16(5).U8(1).U16(0x0107).U8(0).Take()},
      {"item drop", [](auto& c) { c.SendItemDropCount(9, 200); },
       ByteWriter().U8(20).U8(1).U16(9).Zeros(4).U8(200).Take()},
      {"item use on item", [](auto& c) { c.SendItemUseToItem(9, 12, 5); },
       ByteWriter().U8(60).U8(1).U16(9).U8(5).U16(12).Take()},
      {"give item", [](auto& c) { c.SendGiveItem(0x11223344, 7, 3); },
       ByteWriter().U8(83).U32(0x11223344).U8(1).U16(7).U8(3).Take()},
      {"refine", [](auto& c) { c.SendRefine(4, 255); }, ByteWriter().U8(96).U8(4).U8(255).Take()},
      {"chest contents", [](auto& c) { c.SendChestContents(0x1234); }, ByteWriter().U8(215).U16(0x1234).Take()},
      {"shop buy sets the flag", [](auto& c) { c.SendShop(1, 85); },
       ByteWriter().U8(50).U8(1).U16(85).U8(1).Zeros(3).Take()},
      {"shop sell", [](auto& c) { c.SendShop(2, 12); }, ByteWriter().U8(50).U8(2).U16(12).U8(0).Zeros(3).Take()},
      {"player shop, one row (57 bytes)", [&](auto& c) { c.SendPlayerShop("Magazin ș", 2, oneRow); },
       PlayerShopPacket(std::vector<uint8_t>{'M', 'a', 'g', 'a', 'z', 'i', 'n', ' ', 0xBA}, 2, 1)},
      // 30 comma-below letters are 60 UTF-8 bytes but 30 encoded ones.
      {"player shop, 30-byte sign and 40 rows", [&](auto& c) { c.SendPlayerShop([] {
         // Written as a loop so that the count of letters, which is the limit being tested, can be
         // read directly.
         std::string sign;
         for (int i = 0; i < 30; ++i) sign += "ș";
         return sign;
       }(), 0, fortyRows); },
       PlayerShopPacket(std::vector<uint8_t>(30, 0xBA), 0, 40)},
      {"player shop, 2-byte sign", [&](auto& c) { c.SendPlayerShop("ab", 1, oneRow); },
       PlayerShopPacket(std::vector<uint8_t>{'a', 'b'}, 1, 1)},
      {"exchange", [](auto& c) { c.SendExchange(3, -0x0102030405060708, 12, 4); },
       ByteWriter().U8(27).U8(3).I64(-0x0102030405060708).U8(4).U8(1).U16(12).Take()},
      {"messenger 0 adds by vid", [](auto& c) { c.SendMessenger(0, 0x01020304, "ignored"); },
       ByteWriter().U8(67).U8(0).U32(0x01020304).Take()},
      {"messenger 1 adds by name", [](auto& c) { c.SendMessenger(1, 77, "Ștefan"); },
       ByteWriter().U8(67).U8(1).Field("\xAAtefan", 24).Take()},
      {"messenger name cut to 23 bytes", [](auto& c) { c.SendMessenger(2, 0, std::string(30, 'n')); },
       ByteWriter().U8(67).U8(2).Field(Repeated('n', 23), 24).Take()},
      {"party 73 answer", [](auto& c) { c.SendParty(73, 0x0A0B0C0D, 1, 9); },
       ByteWriter().U8(73).U32(0x0A0B0C0D).U8(1).Take()},
      {"party 76 heal", [](auto& c) { c.SendParty(76, 0x0A0B0C0D, 1, 9); },
       ByteWriter().U8(76).U8(1).U32(0x0A0B0C0D).Take()},
      {"party 75 role", [](auto& c) { c.SendParty(75, 0x0A0B0C0D, 2, 1); },
       ByteWriter().U8(75).U32(0x0A0B0C0D).U8(2).U8(1).Take()},
      {"party 78 sharing", [](auto& c) { c.SendParty(78, 0x0A0B0C0D, 1, 9); }, ByteWriter().U8(78).U8(1).Take()},
      {"party 72 invite", [](auto& c) { c.SendParty(72, 0x0A0B0C0D, 1, 9); },
       ByteWriter().U8(72).U32(0x0A0B0C0D).Take()},
      {"party 74 remove", [](auto& c) { c.SendParty(74, 0x0A0B0C0D, 1, 9); },
       ByteWriter().U8(74).U32(0x0A0B0C0D).Take()},
      {"guild 0 invite", [](auto& c) { c.SendGuild(0, 4001, 9, "x"); }, ByteWriter().U8(80).U8(0).U32(4001).Take()},
      {"guild 1 remove", [](auto& c) { c.SendGuild(1, 7, 0, ""); }, ByteWriter().U8(80).U8(1).U32(7).Take()},
      {"guild 4 donate", [](auto& c) { c.SendGuild(4, 500, 0, ""); }, ByteWriter().U8(80).U8(4).U32(500).Take()},
      {"guild 6 delete", [](auto& c) { c.SendGuild(6, 12, 0, ""); }, ByteWriter().U8(80).U8(6).U32(12).Take()},
      {"guild 12 recharge", [](auto& c) { c.SendGuild(12, 0xFFFFFFFF, 0, ""); },
       ByteWriter().U8(80).U8(12).U32(0xFFFFFFFF).Take()},
      {"guild 2 rename grade 15", [](auto& c) { c.SendGuild(2, 15, 0, "Ofițer"); },
       ByteWriter().U8(80).U8(2).U8(15).Field("Ofi\xFE" "er", 9).Take()},
      {"guild 2 rename grade 2, 8 bytes", [](auto& c) { c.SendGuild(2, 2, 0, "Cavaleri"); },
       ByteWriter().U8(80).U8(2).U8(2).Field("Cavaleri", 9).Take()},
      {"guild 2 rename, 2 bytes", [](auto& c) { c.SendGuild(2, 3, 0, "Ab"); },
       ByteWriter().U8(80).U8(2).U8(3).Field("Ab", 9).Take()},
      {"guild 3 rights", [](auto& c) { c.SendGuild(3, 2, 0x0B, ""); }, ByteWriter().U8(80).U8(3).U8(2).U8(0x0B).Take()},
      {"guild 5 notice", [](auto& c) { c.SendGuild(5, 0, 0, "!Anunț"); },
       ByteWriter().U8(80).U8(5).U8(7).Text("!Anun\xFE").U8(0).Take()},
      {"guild 5 message of 49 bytes", [](auto& c) { c.SendGuild(5, 0, 0, std::string(49, 'm')); },
       ByteWriter().U8(80).U8(5).U8(50).Raw(Repeated('m', 49)).U8(0).Take()},
      {"guild 7 board", [](auto& c) { c.SendGuild(7, 99, 9, "x"); }, ByteWriter().U8(80).U8(7).Take()},
      {"guild 8 grade", [](auto& c) { c.SendGuild(8, 0x01020304, 15, ""); },
       ByteWriter().U8(80).U8(8).U32(0x01020304).U8(15).Take()},
      {"guild 10 general", [](auto& c) { c.SendGuild(10, 42, 1, ""); },
       ByteWriter().U8(80).U8(10).U32(42).U8(1).Take()},
      {"guild 11 answer", [](auto& c) { c.SendGuild(11, 9000, 0, ""); },
       ByteWriter().U8(80).U8(11).U32(9000).U8(0).Take()},
      {"guild 9 skill 152", [](auto& c) { c.SendGuild(9, 152, 7, ""); },
       ByteWriter().U8(80).U8(9).U32(152).Zeros(4).Take()},
      {"guild 9 skill 157", [](auto& c) { c.SendGuild(9, 157, 0, ""); },
       ByteWriter().U8(80).U8(9).U32(157).Zeros(4).Take()},
      {"storage deposit", [](auto& c) { c.SendStorageTransfer(70, 4, 0x0102); },
       ByteWriter().U8(70).U8(4).U8(1).U16(0x0102).Take()},
      {"storage withdraw", [](auto& c) { c.SendStorageTransfer(71, 44, 3); },
       ByteWriter().U8(71).U8(44).U8(1).U16(3).Take()},
      {"mall withdraw", [](auto& c) { c.SendStorageTransfer(69, 0, 0); },
       ByteWriter().U8(69).U8(0).U8(1).U16(0).Take()},
      {"storage move", [](auto& c) { c.SendStorageMove(3, 44); },
       ByteWriter().U8(77).U8(3).U16(3).U8(3).U16(44).U8(0).Take()},
      {"switchbot stop (7 bytes)", [](auto& c) { c.SendSwitchbot(4, std::nullopt); },
       ByteWriter().U8(171).U8(7).U8(0).U8(0).U8(0).U8(1).U8(4).Take()},
      {"switchbot start (37 bytes)", [&](auto& c) { c.SendSwitchbot(0, Rules(rules)); },
       [] {
         ByteWriter packet;
         // The size is a 32-bit field that includes the header: 1 + 4 + 1 + 1 + 10 × 3 = 37. The
         // stop packet has the same head, with the size 7 written out as four single bytes, then 1
         // and the slot.
         packet.U8(171).I32(37).U8(0).U8(0);
         // Repeats the formulas of TenRules; the first rule is attribute 1 with the value -300.
         for (uint8_t i = 0; i < 10; ++i) packet.U8(uint8_t(i + 1)).I16(int16_t(i * 100 - 300));
         return packet.Take();
       }()},
      {"alchemy with two stones", [&](auto& c) { c.SendAlchemyRefine(2, twoStones); },
       [] {
         ByteWriter packet;
         // Each stone takes a window byte and a 16-bit cell, in the order of the list.
         packet.U8(205).U8(2).U8(5).U16(0).U8(5).U16(1);
         // The packet has a fixed length of 2 + 15 × 3 = 47 bytes, so the 13 unused places are
         // filled with window 0 and cell 0xFFFF. A plain zero cell wouldn't do, since cell 0 is a
         // real one in the first stone above.
         for (int i = 0; i < 13; ++i) packet.U8(0).U16(0xFFFF);
         return packet.Take();
       }()},
      {"alchemy leaving with nothing", [](auto& c) { c.SendAlchemyRefine(1, {}); },
       [] {
         ByteWriter packet;
         packet.U8(205).U8(1);
         // An empty list is accepted for action 1, and all fifteen places are then empty ones.
         for (int i = 0; i < 15; ++i) packet.U8(0).U16(0xFFFF);
         return packet.Take();
       }()},
      {"alchemy with fifteen stones", [&](auto& c) { c.SendAlchemyRefine(4, fifteenStones); },
       [] {
         ByteWriter packet;
         packet.U8(205).U8(4);
         // No filler follows, as 15 stones use up the 47 bytes.
         for (int i = 0; i < 15; ++i) packet.U8(5).U16(7);
         return packet.Take();
       }()},
  };
  for (const SendCase& row : cases) {
    // Names the row in a failure message; without it a mismatch would show only two byte lists.
    SCOPED_TRACE(row.name);
    // EXPECT and not ASSERT, so one wrong row doesn't hide the result of the rows after it.
    EXPECT_EQ(WrittenBy(row.send, row.packet.size()), FollowedBySentinel(row.packet));
  }
}

// Refusal must happen before the first byte is written, since a packet that was started and then
// dropped would shift everything the server reads next.
TEST_F(SendCommandsTest, RefusedInputWritesNothing) {
  const std::vector<KelvoChannel::SwitchbotRule> rules = TenRules();
  const std::vector<KelvoChannel::AlchemyItem> sixteenStones(16, {.Window = 5, .Cell = 7});
  // The length of 4 is needed: without it the string would end at the NUL and become "ab", which
  // is long enough to be accepted as a shop sign or a grade name.
  const std::string nul("ab\0c", 4);
  // Limits count encoded bytes: the sign "ș" is two bytes in UTF-8 but one in the code page, below
  // the minimum of 2. Grade 258 must be checked at full width, because cut to a byte it is 258 -
  // 256 = 2, a valid grade. An empty Rules() is a start with no rules and is refused, whereas
  // std::nullopt means stop.
  const std::vector<RefusedCase> cases{
      {"drop of 0 items", [](auto& c) { c.SendItemDropCount(9, 0); }},
      {"whisper to nobody", [](auto& c) { c.SendWhisper("", "salut"); }},
      {"whisper target of 25 bytes", [](auto& c) { c.SendWhisper(std::string(25, 't'), "salut"); }},
      {"whisper target of 13 emoji (26 bytes)",
       [](auto& c) { c.SendWhisper("😀😀😀😀😀😀😀😀😀😀😀😀😀", "salut"); }},
      {"whisper target with a NUL", [&](auto& c) { c.SendWhisper(nul, "salut"); }},
      {"whisper without text", [](auto& c) { c.SendWhisper("Ana", ""); }},
      {"whisper text of 255 bytes", [](auto& c) { c.SendWhisper("Ana", std::string(255, 'w')); }},
      // 128 comma-below letters are 256 UTF-8 bytes: the text limit counts what is sent.
      {"whisper text of 256 UTF-8 bytes", [](auto& c) {
         std::string text;
         for (int i = 0; i < 128; ++i) text += "ș";
         c.SendWhisper("Ana", text);
       }},
      {"whisper text with a NUL", [&](auto& c) { c.SendWhisper("Ana", nul); }},
      {"player shop sign of 1 byte", [](auto& c) { c.SendPlayerShop("ș", 0, Offers(1)); }},
      {"player shop sign of 31 bytes", [](auto& c) { c.SendPlayerShop(std::string(31, 's'), 0, Offers(1)); }},
      {"player shop sign with a NUL", [&](auto& c) { c.SendPlayerShop(nul, 0, Offers(1)); }},
      {"player shop without rows", [](auto& c) { c.SendPlayerShop("Magazin", 0, {}); }},
      {"player shop of 41 rows", [](auto& c) { c.SendPlayerShop("Magazin", 0, Offers(41)); }},
      {"guild 2 grade 1", [](auto& c) { c.SendGuild(2, 1, 0, "Nume"); }},
      {"guild 2 grade 16", [](auto& c) { c.SendGuild(2, 16, 0, "Nume"); }},
      {"guild 2 grade 258 (a byte of 2)", [](auto& c) { c.SendGuild(2, 258, 0, "Nume"); }},
      {"guild 2 name of 1 byte", [](auto& c) { c.SendGuild(2, 5, 0, "ț"); }},
      {"guild 2 name of 9 bytes", [](auto& c) { c.SendGuild(2, 5, 0, "Cavalerii"); }},
      {"guild 2 name with a NUL", [&](auto& c) { c.SendGuild(2, 5, 0, nul); }},
      {"guild 3 grade 1", [](auto& c) { c.SendGuild(3, 1, 3, ""); }},
      {"guild 3 grade 16", [](auto& c) { c.SendGuild(3, 16, 3, ""); }},
      {"guild 5 empty message", [](auto& c) { c.SendGuild(5, 0, 0, ""); }},
      {"guild 5 message of 50 bytes", [](auto& c) { c.SendGuild(5, 0, 0, std::string(50, 'm')); }},
      {"guild 5 message with a NUL", [&](auto& c) { c.SendGuild(5, 0, 0, nul); }},
      {"guild 9 skill 151", [](auto& c) { c.SendGuild(9, 151, 0, ""); }},
      {"guild 9 skill 158", [](auto& c) { c.SendGuild(9, 158, 0, ""); }},
      {"guild action 13", [](auto& c) { c.SendGuild(13, 1, 1, "x"); }},
      {"guild action 255", [](auto& c) { c.SendGuild(255, 1, 1, "x"); }},
      {"switchbot stop in slot 5", [](auto& c) { c.SendSwitchbot(5, std::nullopt); }},
      {"switchbot start in slot 5", [&](auto& c) { c.SendSwitchbot(5, Rules(rules)); }},
      {"switchbot with 9 rules", [&](auto& c) { c.SendSwitchbot(1, Rules(rules).first(9)); }},
      {"switchbot with no rules given", [](auto& c) { c.SendSwitchbot(1, Rules()); }},
      {"alchemy action 0", [](auto& c) { c.SendAlchemyRefine(0, {}); }},
      {"alchemy action 5", [](auto& c) { c.SendAlchemyRefine(5, {}); }},
      {"alchemy with 16 stones", [&](auto& c) { c.SendAlchemyRefine(2, sixteenStones); }},
  };
  for (const RefusedCase& row : cases) {
    SCOPED_TRACE(row.name);
    // An expected length of 0 means that just the two sentinel bytes are read, so a refused call
    // that wrote anything shows its own header here.
    EXPECT_EQ(WrittenBy(row.send, 0), Sentinel());
  }
  // Makes sure that nothing is left once the last sentinel has been read. The zero timeout checks
  // what has already arrived and doesn't wait for more.
  EXPECT_FALSE(peer_->Readable(std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace Kelvox::Testing
