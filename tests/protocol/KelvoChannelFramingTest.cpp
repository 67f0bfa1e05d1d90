/*
 * Checks how ReadPacket cuts the server's byte stream into packets, whether the size comes from
 * the header, a length field or flags, and how it reacts to pings, handshakes, phases and actor
 * movement. Most framing tests send a one-byte sentinel right after the packet under test and read
 * it next, so a packet cut too long or too short shows up at once. Malformed packets go through
 * ReadFailure, which also requires the connection to close. OpenChannel has to run first, and
 * again before the next packet once a failure has closed the connection.
 */
#include <array>
#include <numeric>

#include <gtest/gtest.h>

#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "protocol/KelvoChannel.h"
#include "protocol/support/GameServerFixture.h"

namespace Kelvox::Testing {
namespace {

using Network::KelvoChannel;
using Network::KelvoTransport;
using Platform::ByteWriter;
using Platform::Error;
using Platform::ErrorKind;

// The fixed body sizes of the incoming packets, typed here on their own so that a change in the reader's table
// shows up as a failure.
struct FixedSize {
  uint8_t header;
  // Counts the body without the header byte, so 0 means a packet that is its header alone.
  uint16_t size;
};
// Built once on first use. The rows are grouped by size to keep them short, then flattened into
// one entry for each header.
const std::vector<FixedSize>& FixedSizes() {
  static const std::vector<FixedSize> sizes = [] {
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> rows{
        {0, {0, 11, 82, 87, 252}},
        {1, {9, 10, 29, 83, 86, 88, 90, 112, 121, 122, 129, 132, 253}},
        {2, {30}}, {3, {28}}, {4, {2, 13, 14, 27, 77, 80, 106, 118, 124, 209}}, {5, {111, 114, 127}},
        {6, {18, 89, 254}}, {8, {62, 91, 92}}, {9, {7, 41, 70, 134, 135}}, {12, {123}}, {13, {58, 63}},
        {14, {65}}, {15, {22}}, {16, {69, 71}}, {20, {26, 79}}, {21, {126}}, {23, {3}}, {24, {17}}, {26, {131}},
        {29, {31, 78}}, {34, {1, 19, 24}}, {37, {25, 39}}, {41, {20}}, {42, {125}}, {45, {113}},
        {50, {21, 42, 85, 128}}, {53, {136}}, {58, {95}}, {59, {119}}, {64, {8}}, {70, {137}}, {73, {46}},
        {74, {138}}, {408, {32}}, {1530, {76}}, {2040, {16}},
    };
    std::vector<FixedSize> flat;
    for (const auto& [size, headers] : rows) {
      for (const uint8_t header : headers) flat.push_back({header, size});
    }
    return flat;
  }();
  return sizes;
}

// Header 9 is in the table with a body of one byte, so the sentinel is a valid packet of its own.
constexpr uint8_t SentinelHeader = 9;
constexpr uint8_t SentinelValue = 0xC3;

class KelvoChannelFramingTest : public GameServerFixture {
 protected:
  // The connection moves into the channel, so tests reach the transport through channel_
  // afterwards. A second call replaces the earlier channel.
  void OpenChannel() {
    Open();
    channel_ = std::make_unique<KelvoChannel>(std::move(client_));
  }

  void SendSentinel() { peer_->Send(SentinelHeader, Bytes({SentinelValue})); }

  void ExpectSentinel() {
    const KelvoChannel::Packet packet = channel_->ReadPacket();
    EXPECT_EQ(packet.Header, SentinelHeader);
    // Guards the index below. A failed ASSERT leaves only this helper, and the calling test
    // carries on.
    ASSERT_EQ(packet.Body.size(), 1u);
    EXPECT_EQ(packet.Body[0], SentinelValue);
  }

  std::vector<uint8_t> BodyOf(const KelvoChannel::Packet& packet) { return {packet.Body.begin(), packet.Body.end()}; }

  // The error the next ReadPacket raises; the connection must be closed afterwards.
  Error ReadFailure() {
    // An exception of another type is not caught here and fails the test by itself.
    try {
      channel_->ReadPacket();
    } catch (const Error& error) {
      EXPECT_TRUE(peer_->WaitForClose()) << "a framing failure must close the connection";
      return error;
    }
    ADD_FAILURE() << "ReadPacket did not fail";
    return Error(ErrorKind::Argument, "none");
  }

  std::unique_ptr<KelvoChannel> channel_;
};

// Counts up from the seed and wraps after 255, so Pattern(3, 254) is 254, 255, 0. Neighbouring
// bytes differ, which makes a body shifted by one byte compare unequal.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), seed);
  return bytes;
}

TEST_F(KelvoChannelFramingTest, EveryFixedHeaderReadsExactlyItsBody) {
  OpenChannel();
  // All rows run over one connection, so a size that is wrong in the reader also disturbs the rows
  // after it.
  for (const FixedSize& row : FixedSizes()) {
    SCOPED_TRACE(row.header);
    std::vector<uint8_t> body = Pattern(row.size, row.header);
    // ReadPacket acts on the phase value, and phase 0 would end the session. Phase 5 is simply
    // returned.
    if (row.header == KelvoTransport::Phase) body = {5};
    if (row.header == 1) body[20] = 1;  // an NPC, so nothing joins the server-driven actors
    peer_->Send(row.header, body);
    SendSentinel();
    const KelvoChannel::Packet packet = channel_->ReadPacket();
    EXPECT_EQ(packet.Header, row.header);
    EXPECT_EQ(BodyOf(packet), body);
    ExpectSentinel();
  }
}

TEST_F(KelvoChannelFramingTest, LengthPrefixedPacketsCountTheWholePacket) {
  OpenChannel();
  for (const uint8_t header : {4, 5, 34, 38, 40, 45, 74, 110, 115, 130, 152, 153, 219}) {
    SCOPED_TRACE(header);
    // A declared length of 3 covers just the header and the two length bytes, so the body is
    // empty. The 8 in the next packet leaves 5 bytes of body.
    peer_->SendRaw(ByteWriter().U8(header).U16(3).Take());
    peer_->SendRaw(ByteWriter().U8(header).U16(8).Raw(Pattern(5, 40)).Take());
    SendSentinel();
    KelvoChannel::Packet packet = channel_->ReadPacket();
    EXPECT_EQ(packet.Header, header);
    EXPECT_TRUE(packet.Body.empty());
    packet = channel_->ReadPacket();
    EXPECT_EQ(BodyOf(packet), Pattern(5, 40));
    ExpectSentinel();
  }
}

TEST_F(KelvoChannelFramingTest, LengthOfTwoIsInvalid) {
  OpenChannel();
  // The header and the length field alone take 3 bytes, so no packet can be 2 bytes long.
  peer_->SendRaw(ByteWriter().U8(219).U16(2).Take());
  const Error error = ReadFailure();
  EXPECT_EQ(error.Kind(), ErrorKind::InvalidData);
  EXPECT_STREQ(error.what(), "Invalid dynamic packet 219.");
}

TEST_F(KelvoChannelFramingTest, GuildPacketsReadTheirSubHeaderAndTheShortQuirk) {
  OpenChannel();
  // Sub-header 12 declared as 22 bytes takes 21 in all: header, length, sub-header and 17 more.
  peer_->SendRaw(ByteWriter().U8(75).U16(22).U8(12).Raw(Pattern(17, 1)).Take());
  // The sentinel starts right where the declared 22nd byte would be. A reader that trusted the
  // length would swallow the sentinel's header.
  SendSentinel();
  KelvoChannel::Packet packet = channel_->ReadPacket();
  EXPECT_EQ(packet.Header, 75);
  // The sub-header stays in the body as its first byte, ahead of the 17 others.
  std::vector<uint8_t> expected{12};
  const std::vector<uint8_t> tail = Pattern(17, 1);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(BodyOf(packet), expected);
  ExpectSentinel();

  // Any other sub-header declared as 22 takes all 22.
  peer_->SendRaw(ByteWriter().U8(75).U16(22).U8(13).Raw(Pattern(18, 1)).Take());
  SendSentinel();
  packet = channel_->ReadPacket();
  // The declared 22 less 3 bytes for header and length leaves 19: the sub-header and 18 more.
  EXPECT_EQ(packet.Body.size(), 19u);
  EXPECT_EQ(packet.Body[0], 13);
  ExpectSentinel();

  // So does sub-header 12 with another length.
  peer_->SendRaw(ByteWriter().U8(75).U16(10).U8(12).Raw(Pattern(6, 1)).Take());
  SendSentinel();
  // In the same way, 10 less 3 leaves 7.
  EXPECT_EQ(channel_->ReadPacket().Body.size(), 7u);
  ExpectSentinel();
}

TEST_F(KelvoChannelFramingTest, GuildLengthBelowFourIsInvalid) {
  OpenChannel();
  // The smallest guild packet is 4 bytes, as the sub-header follows the header and length. A
  // length of 3 has no room for it.
  peer_->SendRaw(ByteWriter().U8(75).U16(3).U8(1).Take());
  const Error error = ReadFailure();
  EXPECT_EQ(error.Kind(), ErrorKind::InvalidData);
  EXPECT_STREQ(error.what(), "Invalid guild packet size.");
}

// The fixed part is 8 bytes: header, length, four bytes and the flags. The declared length is
// passed separately so that it can disagree with the bytes that follow.
std::vector<uint8_t> QuestPacket(uint16_t declared, uint8_t flags, size_t variable) {
  return ByteWriter().U8(81).U16(declared).Raw(Pattern(4, 60)).U8(flags).Raw(Pattern(variable, 90)).Take();
}

TEST_F(KelvoChannelFramingTest, QuestPacketSizeComesFromItsFlags) {
  OpenChannel();
  // `variable` is the number of bytes that the flags call for after the fixed part. The declared
  // length has to be either 8 or 8 plus that number, as in 8 + 31 = 39 and 8 + 99 = 107.
  struct Row {
    uint16_t declared;
    uint8_t flags;
    size_t variable;
  };
  // 0x42: 31 + 25; a declared 8 passes whatever the flags say. 0x02 with the exact 39. 0xFF: every part.
  for (const Row row : {Row{8, 0x42, 56}, Row{39, 0x02, 31}, Row{8, 0x00, 0}, Row{107, 0xFF, 99}}) {
    SCOPED_TRACE(static_cast<int>(row.flags));
    peer_->SendRaw(QuestPacket(row.declared, row.flags, row.variable));
    SendSentinel();
    const KelvoChannel::Packet packet = channel_->ReadPacket();
    EXPECT_EQ(packet.Header, 81);
    // The 5 are the four bytes before the flags and the flags themselves, which is why the flags
    // sit at index 4.
    ASSERT_EQ(packet.Body.size(), 5 + row.variable);
    EXPECT_EQ(packet.Body[4], row.flags);
    ExpectSentinel();
  }
}

TEST_F(KelvoChannelFramingTest, QuestPacketWithAnotherLengthIsInvalid) {
  OpenChannel();
  // Flags 0x02 call for 39 bytes in all. 40 is neither that nor the accepted 8.
  peer_->SendRaw(QuestPacket(40, 0x02, 31));
  const Error error = ReadFailure();
  EXPECT_EQ(error.Kind(), ErrorKind::InvalidData);
  EXPECT_STREQ(error.what(), "Invalid quest packet size");
}

TEST_F(KelvoChannelFramingTest, SwitchbotLengthBounds) {
  OpenChannel();
  // Both ends of the allowed range. The length counts the header and its own four bytes, so the
  // bodies are 2 and 32763 bytes long.
  for (const int32_t length : {7, 32768}) {
    SCOPED_TRACE(length);
    peer_->SendRaw(ByteWriter().U8(171).I32(length).Raw(Pattern(static_cast<size_t>(length - 5), 3)).Take());
    SendSentinel();
    const KelvoChannel::Packet packet = channel_->ReadPacket();
    EXPECT_EQ(packet.Header, 171);
    EXPECT_EQ(BodyOf(packet), Pattern(static_cast<size_t>(length - 5), 3));
    ExpectSentinel();
  }
}

TEST_F(KelvoChannelFramingTest, SwitchbotLengthOutsideItsBoundsIsInvalid) {
  for (const int32_t length : {6, 32769, -1}) {
    SCOPED_TRACE(length);
    // The failure in the previous round closed the connection, so each length needs a new one.
    OpenChannel();
    // No body follows, so the error has to come from the length alone and not from waiting for
    // more bytes. The length is signed, which makes -1 a value to refuse as well.
    peer_->SendRaw(ByteWriter().U8(171).I32(length).Take());
    const Error error = ReadFailure();
    EXPECT_EQ(error.Kind(), ErrorKind::InvalidData);
    EXPECT_STREQ(error.what(), "Invalid switchbot packet size.");
  }
}

TEST_F(KelvoChannelFramingTest, UnlistedHeadersAreUnsupported) {
  // None of these headers has a size rule, so the reader cannot tell where the next packet would
  // start and has to give up the connection.
  for (const uint8_t header : {6, 139, 200}) {
    SCOPED_TRACE(header);
    OpenChannel();
    peer_->Send(header, Pattern(4, 0));
    const Error error = ReadFailure();
    EXPECT_EQ(error.Kind(), ErrorKind::InvalidData);
    EXPECT_EQ(std::string(error.what()), "Unsupported game packet " + std::to_string(header) + ".");
  }
}

TEST_F(KelvoChannelFramingTest, PingIsAnsweredWithOneByte) {
  OpenChannel();
  // Taken before the ping because Received also holds what the client wrote while connecting.
  const size_t before = peer_->Received().size();
  peer_->Send(KelvoTransport::Ping);
  SendSentinel();
  // The ping is answered inside ReadPacket and still returned to the caller, with an empty body.
  const KelvoChannel::Packet packet = channel_->ReadPacket();
  EXPECT_EQ(packet.Header, KelvoTransport::Ping);
  EXPECT_TRUE(packet.Body.empty());
  ExpectSentinel();
  EXPECT_EQ(peer_->ReadByte(), KelvoTransport::Pong);
  EXPECT_EQ(peer_->Received().size(), before + 1);
  // Ends the session, so it has to come after the pong has been read and counted.
  channel_->Transport().Dispose();
  EXPECT_TRUE(peer_->WaitForClose()) << "nothing but the pong may have been written";
}

TEST_F(KelvoChannelFramingTest, HandshakeIsAnsweredAndReturned) {
  OpenChannel();
  peer_->SendHandshake(9, 70'000, 4);
  const KelvoChannel::Packet packet = channel_->ReadPacket();
  EXPECT_EQ(packet.Header, KelvoTransport::Handshake);
  EXPECT_TRUE(packet.Body.empty());
  const DevServer::HandshakeReply reply = peer_->ReadHandshakeReply();
  EXPECT_EQ(reply.Header, KelvoTransport::EncryptedHandshakeReply);
  // The reply carries the sent time plus twice the sent delta: 70000 + 2 * 4 = 70008.
  EXPECT_EQ(reply.Time, 70'008u);
}

TEST_F(KelvoChannelFramingTest, ClosedPhaseEndsTheSessionAndOtherPhasesReturn) {
  OpenChannel();
  peer_->SendPhase(5);
  const KelvoChannel::Packet packet = channel_->ReadPacket();
  EXPECT_EQ(packet.Header, KelvoTransport::Phase);
  EXPECT_EQ(BodyOf(packet), Bytes({5}));
  // Phase 0 is a regular end of the session, so the error is EndOfStream and not InvalidData,
  // though the connection closes just the same.
  peer_->SendPhase(0);
  const Error error = ReadFailure();
  EXPECT_EQ(error.Kind(), ErrorKind::EndOfStream);
  EXPECT_STREQ(error.what(), "The channel closed the session.");
}

// An add packet's body with only the fields that matter here: the actor id at 0 and the type at
// 20, where 0 is a monster, 1 an NPC and 6 a player.
std::vector<uint8_t> AddBody(uint32_t vid, uint8_t type) {
  std::vector<uint8_t> body(34, 0);
  ByteWriter(body).U32(vid);
  body[20] = type;
  return body;
}

// A move packet's body with the actor id at 3 and the server time at 15. The rest stays zero.
std::vector<uint8_t> MoveBody(uint32_t vid, uint32_t serverTime) {
  std::vector<uint8_t> body(23, 0);
  ByteWriter(std::span<uint8_t>(body).subspan(3)).U32(vid);
  ByteWriter(std::span<uint8_t>(body).subspan(15)).U32(serverTime);
  return body;
}

// A move may set the clock only if its actor was added as a server-driven one and has not been
// removed since.
TEST_F(KelvoChannelFramingTest, OnlyServerDrivenActorsCorrectTheClock) {
  struct Row {
    const char* name;
    uint8_t type;
    bool removed;
    bool corrects;
  };
  for (const Row row : {Row{"monster", 0, false, true}, Row{"npc", 1, false, false}, Row{"player", 6, false, false},
                        Row{"removed monster", 0, true, false}}) {
    SCOPED_TRACE(row.name);
    OpenChannel();
    // Gives the clock a known start of 900000, so that the move's time, 100 lower, can be told
    // apart from an unchanged clock.
    peer_->SendHandshake(1, 900'000, 0);
    channel_->ReadPacket();
    peer_->ReadHandshakeReply();
    ASSERT_EQ(channel_->Transport().ServerTime(), 900'000u);

    peer_->Send(1, AddBody(4242, row.type));
    if (row.removed) peer_->Send(2, ByteWriter().U32(4242).Take());
    peer_->Send(3, MoveBody(4242, 899'900));
    // One ReadPacket for each packet sent: the add, the removal if there is one, and the move. The
    // clock can only be checked after the last of them.
    channel_->ReadPacket();
    if (row.removed) channel_->ReadPacket();
    channel_->ReadPacket();
    EXPECT_EQ(channel_->ServerActors().contains(4242), row.type != 1 && row.type != 6 && !row.removed);
    // After the monster's move the clock reads 899900, so a correction may also set it back. The
    // other three rows leave it at 900000.
    EXPECT_EQ(channel_->Transport().ServerTime(), row.corrects ? 899'900u : 900'000u);
  }
}

}  // namespace
}  // namespace Kelvox::Testing
