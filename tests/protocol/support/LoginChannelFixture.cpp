/*
 * Scripts the server's half of a game login and builds the packets that half sends. OpenChannel
 * runs the client's constructor on one thread while this side accepts, plays the opening, reads
 * the login and answers with a roster, which RosterPacket assembles from Row. Once that is done,
 * ChannelFailure runs later exchanges on the same connection and SentNothingMore ends it. Both
 * rely on the channel and peer that OpenChannel stored, so it has to come first.
 */
#include "protocol/support/LoginChannelFixture.h"

#include "platform/core/ByteWriter.h"

namespace Kelvox::Testing {

using Platform::ByteWriter;

namespace {

constexpr uint8_t Junk = 0xEE;

}  // namespace

std::array<uint8_t, 16> LoginChannelFixture::ClientKey() {
  return {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};
}

Network::KelvoLogin::LoginReply LoginChannelFixture::Ticket() {
  return {"OK", LoginKey, Platform::SecretBytes(ClientKey())};
}

std::vector<uint8_t> LoginChannelFixture::Row(const RowSpec& row) {
  // An empty slot is zero throughout, without junk.
  if (row.id == 0) return std::vector<uint8_t>(RowBytes, 0);
  // Junk goes in first and the writers below overwrite just their own ranges. The first covers
  // bytes 0 to 30 (4 + 25 + 1 + 1), the next starts at 35, so bytes 31 to 34 stay 0xEE, as do the
  // other gaps.
  std::vector<uint8_t> bytes(RowBytes, Junk);
  ByteWriter(std::span(bytes).subspan(0, 31)).U32(row.id).Field(row.name, 25).U8(row.race).U8(row.level);
  ByteWriter(std::span(bytes).subspan(35, 6))
      .U8(row.strength)
      .U8(row.vitality)
      .U8(row.dexterity)
      .U8(row.intelligence)
      .U16(row.armor);
  ByteWriter(std::span(bytes).subspan(42, 2)).U16(row.hair);
  ByteWriter(std::span(bytes).subspan(48, 8)).I32(row.x).I32(row.y);
  ByteWriter(std::span(bytes).subspan(60, 2)).U16(row.port);
  return bytes;
}

std::vector<uint8_t> LoginChannelFixture::RosterPacket(const std::vector<RowSpec>& rows) {
  ByteWriter packet;
  packet.U8(Network::KelvoChannel::Roster);
  // Five rows are always written, and rows past the fifth are ignored. The packet is 1 + 5 * 63 +
  // 93 = 409 bytes.
  for (size_t slot = 0; slot < 5; ++slot) packet.Raw(Row(slot < rows.size() ? rows[slot] : RowSpec{}));
  for (int i = 0; i < 93; ++i) packet.U8(Junk);
  return packet.Take();
}

std::vector<uint8_t> LoginChannelFixture::Prefixed(uint8_t header, std::span<const uint8_t> body) {
  // The 3 is the header byte plus the length field itself: a body of 9 bytes gives a length of 12.
  // Bodies above 65532 bytes would wrap in the cast.
  return ByteWriter().U8(header).U16(static_cast<uint16_t>(body.size() + 3)).Raw(body).Take();
}

std::vector<uint8_t> LoginChannelFixture::Chat(uint8_t type, uint32_t sender, std::string_view text) {
  const std::vector<uint8_t> body = ByteWriter().U8(type).U32(sender).U8(0).Text(text).U8(0).Take();
  return Prefixed(4, body);
}

std::vector<uint8_t> LoginChannelFixture::Status(std::string_view text) {
  return ByteWriter().U8(7).Field(text, 9).Take();
}

void LoginChannelFixture::OpenChannel(const std::vector<uint8_t>& roster) {
  const Network::KelvoLogin::LoginReply ticket = Ticket();
  // The channel connects inside its constructor, so the accept has to run at the same time on the
  // other side. Together returns after the client's thread has ended, which keeps the captured
  // `ticket` alive long enough.
  Together(
      [&] {
        channel_ = std::make_unique<Network::KelvoChannel>(address_.Ip(), GamePort, Login, ticket, Environment());
      },
      [&] {
        peer_ = server_.Accept();
        peer_->RunOpening(Network::KelvoTransport::GameLoginPhase);
        loginPacket_ = peer_->Read(GameLoginBytes);
        peer_->SendRaw(roster);
      });
}

std::optional<Platform::Error> LoginChannelFixture::ChannelFailure(
    const std::function<void()>& client, const std::function<void(DevServer::DevConnection&)>& server) {
  // A failure of the server script comes out of this call as an exception when the client itself
  // did not fail, so a broken script is not mistaken for a client without an error.
  const std::exception_ptr failure = ClientFailure(client, [&] { server(*peer_); });
  if (!failure) return std::nullopt;
  try {
    // Rethrowing is how the pointer is turned back into a typed error; exceptions other than
    // Platform::Error pass on to the test.
    std::rethrow_exception(failure);
  } catch (const Platform::Error& error) {
    return error;
  }
}

bool LoginChannelFixture::SentNothingMore(size_t received) {
  // Disposing comes first because the peer waits for the close that it causes; the byte count is
  // compared after that, when no more can arrive.
  channel_->Dispose();
  return peer_->WaitForClose() && peer_->Received().size() == received;
}

}  // namespace Kelvox::Testing
