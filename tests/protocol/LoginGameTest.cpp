/*
 * Checks the KelvoChannel constructor that performs the game login, with a scripted server playing
 * the other end. Ticket and login are judged before a connection is made; after that the server
 * runs the opening, takes the login packet and answers. The constructor must then either finish
 * with empire and roster filled in, or throw a Platform::Error and close its connection. Both ends
 * stay in channel_ and peer_, so a test can look at them once the constructor is done.
 */
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/ByteReader.h"
#include "platform/core/Error.h"
#include "protocol/FieldError.h"
#include "protocol/support/LoginChannelFixture.h"

namespace Kelvox::Testing {
namespace {

using Network::KelvoChannel;
using Network::KelvoLogin;
using Network::KelvoTransport;
using Platform::ByteReader;
using Platform::Error;
using Platform::ErrorKind;

class LoginGameTest : public LoginChannelFixture {
 protected:
  // The constructor's failure against a server that runs the opening, reads the login packet and plays `script`.
  std::optional<Error> LoginFailure(const std::function<void(DevServer::DevConnection&)>& script) {
    const KelvoLogin::LoginReply ticket = Ticket();
    // The first lambda is the client and the second its server; they have to overlap, because the
    // constructor waits for answers that only the second one sends.
    const std::exception_ptr failure = ClientFailure(
        [&] { channel_ = std::make_unique<KelvoChannel>(address_.Ip(), GamePort, Login, ticket, Environment()); },
        [&] {
          // Kept in the fixture rather than in a local, so that the test can still ask afterwards
          // whether the client closed the connection.
          peer_ = server_.Accept();
          peer_->RunOpening(KelvoTransport::GameLoginPhase);
          // The login packet has to be off the stream first, so that `script` starts where the
          // server's answer belongs.
          peer_->Read(GameLoginBytes);
          script(*peer_);
        });
    // Without an exception the constructor finished, and channel_ now holds an open channel for
    // the caller to check and dispose of.
    if (!failure) return std::nullopt;
    try {
      // Only a Platform::Error becomes a return value; an exception of another type leaves this
      // function and fails the test.
      std::rethrow_exception(failure);
    } catch (const Error& error) {
      return error;
    }
  }
};

TEST_F(LoginGameTest, RefusesWithoutConnectingUnlessTheTicketIsAcceptedAndTheLoginFits) {
  struct Case {
    const char* name;
    KelvoLogin::LoginReply ticket;
    std::string login;
    ErrorKind kind;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({"empty ticket", {}, Login, ErrorKind::InvalidOperation, "An accepted game login is required."});
  cases.push_back({"refused ticket", {"WRONGPWD", 0, {}}, Login, ErrorKind::InvalidOperation,
                   "An accepted game login is required."});
  // One character over the limit of 30. The ticket is an accepted one, so the login alone causes
  // this refusal.
  cases.push_back({"accepted ticket, 31-character login", Ticket(), std::string(31, 'l'), ErrorKind::Argument,
                   "Expected 1 to 30 ASCII characters."});
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    try {
      KelvoChannel channel(address_.Ip(), GamePort, row.login, row.ticket, Environment());
      ADD_FAILURE() << "the game login went ahead";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), row.kind);
      EXPECT_STREQ(error.what(), row.message);
    }
    // The constructor has already ended on this thread, so a connection it had made would be
    // pending by now and no waiting time is needed.
    EXPECT_EQ(server_.TryAccept(std::chrono::milliseconds(0)), nullptr) << "nothing may connect";
  }
}

TEST_F(LoginGameTest, SendsTheTicketAndReadsTheRosterBySlot) {
  // Numbers such as 0x0A0B0C0D and 0x1234 have different bytes, which exposes a wrong byte order,
  // and -51200 shows that coordinates keep their sign.
  const RowSpec first{0x0A0B0C0D, "Ilinca", 3, 42, 11, 12, 13, 14, 0x1234, 0x0506, -51200, 76800, 30005};
  const RowSpec second{77, "Sorin", 6, 9, 1, 2, 3, 4, 20, 21, 100, 200, 30003};
  OpenChannel([&] {
    std::vector<uint8_t> packets{90, 2};  // the empire comes before the roster
    packets.insert(packets.end(), {253, 3});  // an unrelated packet in between is ignored
    // Five slots with characters in 1 and 3: the empty slots drop out of the list, yet each
    // character keeps its slot number.
    const std::vector<uint8_t> roster = RosterPacket({{}, first, {}, second, {}});
    packets.insert(packets.end(), roster.begin(), roster.end());
    return packets;
  }());

  const ByteReader packet(loginPacket_);
  EXPECT_EQ(packet.U8(0), 109);
  EXPECT_EQ(std::string(packet.Slice(1, 6).begin(), packet.Slice(1, 6).end()), Login);
  // The login field takes offsets 1 to 31. "Login" fills six bytes here, and the rest up to the
  // key at 32 must be zero.
  for (size_t offset = 7; offset < 32; ++offset) EXPECT_EQ(packet.U8(offset), 0) << offset;
  EXPECT_EQ(packet.U32(32), LoginKey);
  EXPECT_TRUE(std::ranges::equal(packet.Slice(36, 16), ClientKey()));

  EXPECT_EQ(channel_->Empire(), 2);
  const KelvoChannel::CharacterList& characters = channel_->Characters();
  ASSERT_EQ(characters->size(), 2u);
  const KelvoChannel::Character& ilinca = (*characters)[0];
  EXPECT_EQ(ilinca.Slot, 1);
  EXPECT_EQ(ilinca.Name, "Ilinca");
  EXPECT_EQ(ilinca.Race, 3);
  EXPECT_EQ(ilinca.Level, 42);
  EXPECT_EQ(ilinca.Strength, 11);
  EXPECT_EQ(ilinca.Vitality, 12);
  EXPECT_EQ(ilinca.Dexterity, 13);
  EXPECT_EQ(ilinca.Intelligence, 14);
  EXPECT_EQ(ilinca.Armor, 0x1234);
  EXPECT_EQ(ilinca.Hair, 0x0506);
  EXPECT_EQ(ilinca.X, -51200);
  EXPECT_EQ(ilinca.Y, 76800);
  EXPECT_EQ(ilinca.Port, 30005);
  EXPECT_EQ((*characters)[1].Slot, 3);
  EXPECT_EQ((*characters)[1].Name, "Sorin");
}

TEST_F(LoginGameTest, RaisesTheServerStatusWithItsExactTextAndCloses) {
  const std::optional<Error> failure =
      LoginFailure([&](DevServer::DevConnection& peer) { peer.SendRaw(Status("ALREADY")); });
  ASSERT_TRUE(failure);
  // The session retries exactly this kind and message.
  EXPECT_EQ(failure->Kind(), ErrorKind::InvalidData);
  EXPECT_STREQ(failure->what(), "ALREADY");
  EXPECT_TRUE(peer_->WaitForClose()) << "a failed constructor must close its connection";
}

TEST_F(LoginGameTest, ReadsTheRosterWithinSixtyFourPacketsAndClosesAfterThem) {
  // The roster itself counts: after 63 other packets it is the 64th and still accepted, after 64
  // it would be the 65th and the constructor has given up.
  for (const int unrelated : {63, 64}) {
    SCOPED_TRACE(unrelated);
    const std::optional<Error> failure = LoginFailure([&](DevServer::DevConnection& peer) {
      for (int i = 0; i < unrelated; ++i) peer.Send(9, std::array<uint8_t, 1>{1});
      peer.SendRaw(RosterPacket({}));
    });
    if (unrelated == 63) {
      EXPECT_FALSE(failure) << failure->what();
      EXPECT_TRUE(channel_->Characters()->empty());
      // A successful constructor leaves the connection open, so it is closed here for the
      // WaitForClose below, which both cases share.
      channel_->Dispose();
    } else {
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->Kind(), ErrorKind::InvalidData);
      EXPECT_STREQ(failure->what(), "The channel did not send the character roster.");
    }
    EXPECT_TRUE(peer_->WaitForClose());
  }
}

}  // namespace
}  // namespace Kelvox::Testing
