/*
 * Compares, byte for byte, what the server reads after a command is called on an online session in
 * the world. Each table row queues one command through SentFor, which holds the session's task in
 * a read, adds a sentinel chat line and returns the packets that arrived before that line. The
 * first table lists accepted commands with their packets, the second lists refused ones, which
 * must send nothing. All rows of a test share one session, so a row also shows that the session
 * survived the rows before it.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/ServerPackets.h"
#include "platform/core/ByteWriter.h"
#include "protocol/support/OnlineSessionFixture.h"

namespace Kelvox::Testing {
namespace {

using DevServer::ClientPacket;
using DevServer::ServerPackets;
using Network::KelvoChannel;
using Network::OnlineSession;
using Platform::ByteWriter;

// Queued after each command, in the same pass: chat is drained last, so everything the command sent comes
// before it.
constexpr const char* Sentinel = ".";

// One table row. `packets` stays empty for a refused command, so the second table leaves it out.
struct CommandCase {
  const char* name = "";
  std::function<void(OnlineSession&)> queue{};
  std::vector<std::vector<uint8_t>> packets{};
};

// Take() has to leave the writer empty, because the rows below all build on the same `w`. Braced
// lists are evaluated from left to right, so each row is finished before the next one starts
// writing.
std::vector<uint8_t> Bytes(ByteWriter& writer) { return writer.Take(); }

// Attributes count from 1 and values climb from -300 in steps of 100, so ten rules end at 600 and
// cover negative, zero and positive values. For i = 0 the unsigned subtraction wraps, and the cast
// to int16_t brings it back to -300.
std::vector<OnlineSession::SwitchbotRule> Rules(size_t count) {
  std::vector<OnlineSession::SwitchbotRule> rules;
  for (size_t i = 0; i < count; ++i) rules.push_back({.Attribute = uint8_t(i + 1), .Value = int16_t(100 * i - 300)});
  return rules;
}

// Rows differ only in their cell, which is enough to show that order and count survive.
std::vector<KelvoChannel::PlayerOffer> Offers(size_t count) {
  std::vector<KelvoChannel::PlayerOffer> offers;
  for (size_t i = 0; i < count; ++i) offers.push_back({.Cell = uint16_t(i), .Vnum = 27001, .Vode = 10, .Count = 1});
  return offers;
}

std::vector<OnlineSession::WindowCell> Stones(size_t count) {
  std::vector<OnlineSession::WindowCell> stones;
  for (size_t i = 0; i < count; ++i) stones.push_back({.Window = 5, .Cell = uint16_t(i)});
  return stones;
}

class OnlineSessionCommandsTest : public OnlineSessionFixture {
 protected:
  // Commands are tested from inside the world, so the session is entered and marked ready before
  // each test body.
  void SetUp() override {
    session_ = Start();
    EnterWorld(*session_);
    session_->SetWorldReady();
  }

  void TearDown() override {
    // The session has to be gone before the check, which looks at what ended sessions leave
    // behind.
    session_.reset();
    ExpectCleanSessions();
  }

  // The whole packets the server read for `queue`, up to the sentinel. Both are queued while the task waits
  // inside a read of a held line, so that one pass sends them.
  std::vector<std::vector<uint8_t>> SentFor(const std::function<void(OnlineSession&)>& queue) {
    // Both marks are taken before anything is sent. Packets before `mark` belong to earlier rows,
    // and their sentinels look exactly like this one's; a read counted later could be mistaken for
    // the one awaited below.
    const size_t mark = GamePackets().size();
    const int waiting = reads_.Count();
    // One byte of the line goes out and the rest is held back, which leaves the task waiting for
    // the remainder. EXPECT is used because the ASSERT macros cannot return from a function with a
    // result.
    EXPECT_TRUE(server_->SendHeld(Login, ServerPackets::Chat(ServerPackets::TalkChat, 4001, "stai"), 1));
    EXPECT_TRUE(reads_.AwaitWaitingRead(waiting, Patience));
    queue(*session_);
    session_->Chat(0, Sentinel);
    // The line becomes whole, the read ends, and the task goes on to send what was queued
    // meanwhile.
    EXPECT_TRUE(server_->ReleaseHeld(Login));
    // The 6 is the length of the whole packet: header 1, length 2, type 1, the dot 1 and the
    // closing zero 1.
    const std::vector<uint8_t> sentinel = ByteWriter().U8(3).U16(6).U8(0).Text(Sentinel).U8(0).Take();
    AwaitPacket([&](const ClientPacket& packet) { return packet.Bytes == sentinel; }, mark);
    const std::vector<ClientPacket> all = GamePackets();
    std::vector<std::vector<uint8_t>> sent;
    // Stops at the sentinel, and also at the end of the record in case the sentinel never came.
    for (size_t i = mark; i < all.size() && all[i].Bytes != sentinel; ++i) sent.push_back(all[i].Bytes);
    return sent;
  }

  std::unique_ptr<OnlineSession> session_;
};

TEST_F(OnlineSessionCommandsTest, EachFormReachesTheServerByteForByte) {
  ByteWriter w;
  // The 37 is the packet's full length: 7 bytes up to here and ten rules of 3 bytes each. The stop
  // form has no rules and therefore carries 7.
  std::vector<uint8_t> fullSwitchbot = ByteWriter().U8(171).I32(37).U8(0).U8(2).Take();
  for (const OnlineSession::SwitchbotRule& rule : Rules(10)) {
    fullSwitchbot.push_back(rule.Attribute);
    // Low byte first: -300 is 0xFED4 and goes out as D4 FE.
    fullSwitchbot.push_back(uint8_t(rule.Value));
    fullSwitchbot.push_back(uint8_t(uint16_t(rule.Value) >> 8));
  }
  // Two leading bytes, then 3 for each stone, the window and the cell, which makes 47 for fifteen
  // stones.
  ByteWriter alchemy;
  alchemy.U8(205).U8(4);
  for (uint16_t cell = 0; cell < 15; ++cell) alchemy.U8(5).U16(cell);

  // Arguments a form does not use are given odd values in some rows, such as 9 and "x" for guild
  // 4, to show that they stay out of the packet. Lengths sit at their upper limits: a 49-byte
  // notice is announced as 50 because of its closing zero, and a whisper of 254 makes 1 + 2 + 25 +
  // 254 + 1 = 283. Names are sent in a single-byte encoding, so "Șef" takes three bytes. Messenger
  // names and quest input are cut when too long, not refused.
  const std::vector<CommandCase> cases{
      {"guild 0", [](OnlineSession& s) { s.Guild(0, 4001, 0, ""); }, {Bytes(w.U8(80).U8(0).U32(4001))}},
      {"guild 1", [](OnlineSession& s) { s.Guild(1, 4002, 0, ""); }, {Bytes(w.U8(80).U8(1).U32(4002))}},
      {"guild 4", [](OnlineSession& s) { s.Guild(4, 7, 9, "x"); }, {Bytes(w.U8(80).U8(4).U32(7))}},
      {"guild 6", [](OnlineSession& s) { s.Guild(6, 8, 0, ""); }, {Bytes(w.U8(80).U8(6).U32(8))}},
      {"guild 12", [](OnlineSession& s) { s.Guild(12, 9, 0, ""); }, {Bytes(w.U8(80).U8(12).U32(9))}},
      {"guild 2: grade 15 renamed", [](OnlineSession& s) { s.Guild(2, 15, 0, "Șef"); },
       {Bytes(w.U8(80).U8(2).U8(15).Field(std::vector<uint8_t>{0xAA, 'e', 'f'}, 9))}},
      {"guild 2: grade 2, eight bytes", [](OnlineSession& s) { s.Guild(2, 2, 0, "Paznicii"); },
       {Bytes(w.U8(80).U8(2).U8(2).Field("Paznicii", 9))}},
      {"guild 3: rights", [](OnlineSession& s) { s.Guild(3, 15, 0xFF, ""); }, {Bytes(w.U8(80).U8(3).U8(15).U8(0xFF))}},
      {"guild 5: 49-byte notice", [](OnlineSession& s) { s.Guild(5, 0, 0, std::string(49, 'n')); },
       {Bytes(w.U8(80).U8(5).U8(50).Text(std::string(49, 'n')).U8(0))}},
      {"guild 7", [](OnlineSession& s) { s.Guild(7, 5, 5, "x"); }, {Bytes(w.U8(80).U8(7))}},
      {"guild 8", [](OnlineSession& s) { s.Guild(8, 4001, 1, ""); }, {Bytes(w.U8(80).U8(8).U32(4001).U8(1))}},
      {"guild 10", [](OnlineSession& s) { s.Guild(10, 4001, 2, ""); }, {Bytes(w.U8(80).U8(10).U32(4001).U8(2))}},
      {"guild 11", [](OnlineSession& s) { s.Guild(11, 4001, 3, ""); }, {Bytes(w.U8(80).U8(11).U32(4001).U8(3))}},
      {"guild 9: skill 157", [](OnlineSession& s) { s.Guild(9, 157, 0, ""); }, {Bytes(w.U8(80).U8(9).U32(157).Zeros(4))}},
      {"party 72", [](OnlineSession& s) { s.Party(72, 4001, 9, 9); }, {Bytes(w.U8(72).U32(4001))}},
      {"party 74", [](OnlineSession& s) { s.Party(74, 4002, 0, 0); }, {Bytes(w.U8(74).U32(4002))}},
      {"party 76", [](OnlineSession& s) { s.Party(76, 0, 1, 0); }, {Bytes(w.U8(76).U8(1).U32(0))}},
      {"party 78", [](OnlineSession& s) { s.Party(78, 0, 0, 0); }, {Bytes(w.U8(78).U8(0))}},
      {"messenger 1, name cut to 23", [](OnlineSession& s) { s.Messenger(1, 0, std::string(30, 'A')); },
       {Bytes(w.U8(67).U8(1).Text(std::string(23, 'A')).U8(0))}},
      {"switchbot start", [](OnlineSession& s) { s.Switchbot(2, Rules(10)); }, {fullSwitchbot}},
      {"switchbot stop", [](OnlineSession& s) { s.Switchbot(4, std::nullopt); }, {Bytes(w.U8(171).I32(7).U8(1).U8(4))}},
      {"player shop of forty rows", [](OnlineSession& s) { s.PlayerShop("Ok", 0, Offers(40)); },
       {[] {
         ByteWriter shop;
         shop.U8(55).Field("Ok", 33).U8(40).U8(0);
         // Each row takes 21 bytes, so forty of them after the 36 leading bytes give a packet of
         // 876.
         for (uint16_t i = 0; i < 40; ++i) shop.U32(27001).U8(1).Zeros(8).U8(1).U16(i).U32(10).U8(0);
         return shop.Take();
       }()}},
      {"quest input cut to 64 bytes", [](OnlineSession& s) { s.QuestInput(std::string(70, 'q')); },
       {Bytes(w.U8(30).Text(std::string(64, 'q')).U8(0))}},
      {"restart here", [](OnlineSession& s) { s.Restart(false); },
       {Bytes(w.U8(3).U16(18).U8(0).Text("/restart_here").U8(0))}},
      {"shop close", [](OnlineSession& s) { s.Shop(0, 0); }, {Bytes(w.U8(50).Zeros(7))}},
      {"pick up: any other header is an interaction", [](OnlineSession& s) { s.Interact(15, 0xABCDEF01); },
       {Bytes(w.U8(15).U32(0xABCDEF01))}},
      {"shot with two extra targets",
       [](OnlineSession& s) { s.ShootSkill(0, 4002, -5, 6, {{.Vid = 1, .X = 2, .Y = 3}, {.Vid = 4, .X = 5, .Y = 6}}); },
       {Bytes(w.U8(51).U32(4002).I32(-5).I32(6)), Bytes(w.U8(53).U32(1).I32(2).I32(3)),
        Bytes(w.U8(53).U32(4).I32(5).I32(6)), Bytes(w.U8(54).U8(0))}},
      {"alchemy with fifteen stones", [](OnlineSession& s) { s.AlchemyRefine(4, Stones(15)); }, {alchemy.Take()}},
      {"whisper of 254 bytes", [](OnlineSession& s) { s.Whisper("Ionel", std::string(254, 'w')); },
       {Bytes(w.U8(19).U16(283).Field("Ionel", 25).Text(std::string(254, 'w')).U8(0))}},
  };
  for (const CommandCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SentFor(row.queue), row.packets);
  }
}

TEST_F(OnlineSessionCommandsTest, RefusedCommandsSendNothing) {
  // The length is passed explicitly, since a plain literal would end at the NUL and leave just
  // "a".
  const std::string nul("a\0b", 3);
  // Many rows sit one step past a value the test above accepts: 255 whisper bytes against 254, 41
  // shop rows against 40, 50 notice bytes against 49, 16 stones against 15, grades 1 and 16 around
  // 2 and 15. Changing a limit means changing its row in both tables.
  const std::vector<CommandCase> cases{
      {"drop of no items", [](OnlineSession& s) { s.DropItem(3, 0); }},
      {"whisper to nobody", [](OnlineSession& s) { s.Whisper("", "salut"); }},
      {"whisper target of 25 bytes", [](OnlineSession& s) { s.Whisper(std::string(25, 't'), "salut"); }},
      {"whisper target with a NUL", [nul](OnlineSession& s) { s.Whisper(nul, "salut"); }},
      {"empty whisper", [](OnlineSession& s) { s.Whisper("Ionel", ""); }},
      {"whisper of 255 bytes", [](OnlineSession& s) { s.Whisper("Ionel", std::string(255, 'w')); }},
      {"shop sign of 1 byte", [](OnlineSession& s) { s.PlayerShop("x", 1, Offers(1)); }},
      {"shop sign of 31 bytes", [](OnlineSession& s) { s.PlayerShop(std::string(31, 's'), 1, Offers(1)); }},
      {"shop sign with a NUL", [nul](OnlineSession& s) { s.PlayerShop(nul, 1, Offers(1)); }},
      {"shop of no rows", [](OnlineSession& s) { s.PlayerShop("Ok", 1, {}); }},
      {"shop of 41 rows", [](OnlineSession& s) { s.PlayerShop("Ok", 1, Offers(41)); }},
      {"guild rename of grade 1", [](OnlineSession& s) { s.Guild(2, 1, 0, "Sef"); }},
      {"guild rename of grade 16", [](OnlineSession& s) { s.Guild(2, 16, 0, "Sef"); }},
      {"guild name of 1 byte", [](OnlineSession& s) { s.Guild(2, 3, 0, "S"); }},
      {"guild name of 9 bytes", [](OnlineSession& s) { s.Guild(2, 3, 0, "Paznicii9"); }},
      {"guild rights of grade 16", [](OnlineSession& s) { s.Guild(3, 16, 1, ""); }},
      {"empty guild notice", [](OnlineSession& s) { s.Guild(5, 0, 0, ""); }},
      {"guild notice of 50 bytes", [](OnlineSession& s) { s.Guild(5, 0, 0, std::string(50, 'n')); }},
      {"guild skill 151", [](OnlineSession& s) { s.Guild(9, 151, 0, ""); }},
      {"guild skill 158", [](OnlineSession& s) { s.Guild(9, 158, 0, ""); }},
      {"guild action 13", [](OnlineSession& s) { s.Guild(13, 1, 1, "x"); }},
      {"switchbot slot 5", [](OnlineSession& s) { s.Switchbot(5, std::nullopt); }},
      {"switchbot of 9 rules", [](OnlineSession& s) { s.Switchbot(1, Rules(9)); }},
      {"alchemy action 0", [](OnlineSession& s) { s.AlchemyRefine(0, Stones(2)); }},
      {"alchemy action 5", [](OnlineSession& s) { s.AlchemyRefine(5, Stones(2)); }},
      {"alchemy of 16 stones", [](OnlineSession& s) { s.AlchemyRefine(2, Stones(16)); }},
      {"stone move with one item", [](OnlineSession& s) { s.AlchemyRefine(13, Stones(1)); }},
      {"use on a stone with one item", [](OnlineSession& s) { s.AlchemyRefine(60, Stones(1)); }},
  };
  for (const CommandCase& row : cases) {
    SCOPED_TRACE(row.name);
    // SentFor still waits for the sentinel, so an empty result means that the session went on
    // sending and left this command out, not that it was slow or had died.
    EXPECT_EQ(SentFor(row.queue), std::vector<std::vector<uint8_t>>{});
  }
}

}  // namespace
}  // namespace Kelvox::Testing
