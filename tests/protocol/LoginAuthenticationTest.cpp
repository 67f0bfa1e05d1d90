/*
 * Tests the login exchange that follows the opening: the client sends its login packet, replies to
 * pings and handshakes, and reads the server's result. The fixture's Authenticate runs both ends
 * together and gathers reply, failure, raw packet and closing in one Outcome, so a test supplies
 * just the server's answer, mostly built by Success or Failure. Cases in which nothing may reach
 * the server call KelvoLogin directly, because the helper waits to accept a connection. The last
 * two tests cover how a reply gives up its key and how the game port is checked.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/ByteReader.h"
#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "platform/core/SecretBytes.h"
#include "protocol/FieldError.h"
#include "protocol/KelvoLogin.h"
#include "protocol/support/GameServerFixture.h"

namespace Kelvox::Testing {
namespace {

using Network::FieldError;
using Network::KelvoLogin;
using Network::KelvoTransport;
using Platform::ByteReader;
using Platform::ByteWriter;
using Platform::Error;
using Platform::ErrorKind;
using Platform::SecretBytes;

// Header at 0, login field of 31 bytes at 1, password field of 17 at 32 and client key of 16 at
// 49: 1 + 31 + 17 + 16 = 65.
constexpr size_t LoginPacketBytes = 65;

// Header 150, the 32-bit login key and a result byte, six bytes in all. A zero in either value
// makes the client read the packet as a refusal.
std::vector<uint8_t> Success(uint32_t key, uint8_t result) { return ByteWriter().U8(150).U32(key).U8(result).Take(); }
// Header 7 and nine bytes passed through unchanged, so a test can leave out the NUL or put bytes
// after it. The text overload pads shorter text with NUL.
std::vector<uint8_t> Failure(std::span<const uint8_t> nineBytes) { return ByteWriter().U8(7).Raw(nineBytes).Take(); }
std::vector<uint8_t> Failure(std::string_view text) { return ByteWriter().U8(7).Field(text, 9).Take(); }

class LoginAuthenticationTest : public GameServerFixture {
 protected:
  // A normal return fills `reply` and leaves `failure` empty; an Error does the opposite. Tests
  // must therefore check `failure` before they dereference `reply`.
  struct Outcome {
    std::optional<KelvoLogin::LoginReply> reply;
    std::optional<Error> failure;
    std::vector<uint8_t> loginPacket;
    bool closed = false;
  };

  // Authenticates against a server that runs the opening into the authentication phase, reads the 65-byte
  // login packet and then plays `answer`.
  Outcome Authenticate(const std::string& login, const std::string& password,
                       const std::function<void(DevServer::DevConnection&)>& answer) {
    Outcome outcome;
    const std::exception_ptr failure = ClientFailure(
        [&] {
          outcome.reply.emplace(
              KelvoLogin::Authenticate(address_.Ip(), GamePort, login, SecretBytes::FromText(password), Environment()));
        },
        [&] {
          peer_ = server_.Accept();
          peer_->RunOpening(KelvoTransport::AuthPhase);
          // Read before the answer is played, so `answer` starts when the client has sent its
          // login and waits for the result.
          outcome.loginPacket = peer_->Read(LoginPacketBytes);
          answer(*peer_);
        });
    if (failure) {
      // An exception that is not an Error is not stored; it leaves this function and fails the
      // test.
      try {
        std::rethrow_exception(failure);
      } catch (const Error& error) {
        outcome.failure = error;
      }
    }
    // The reply is still held in `outcome`, so the connection must have ended with the login
    // itself and not with the ticket's destruction.
    outcome.closed = peer_->WaitForClose();
    return outcome;
  }

  Outcome AnsweredWith(const std::vector<uint8_t>& answer) {
    return Authenticate("player", "secret", [&](DevServer::DevConnection& peer) { peer.SendRaw(answer); });
  }
};

// `field` is the input that the FieldError must name. The other input of the row is valid, so
// there is one possible cause.
struct FieldCase {
  const char* name;
  std::string login;
  std::string password;
  const char* field;
  const char* message;
};

TEST_F(LoginAuthenticationTest, RefusesBadFieldsBeforeConnecting) {
  const char* const length30 = "Expected 1 to 30 ASCII characters.";
  const char* const length16 = "Expected 1 to 16 ASCII characters.";
  const char* const printable = "Expected printable ASCII characters.";
  const std::array<FieldCase, 7> cases{{
      {"31-character login", std::string(31, 'a'), "secret", "login", length30},
      {"empty login", "", "secret", "login", length30},
      {"17-character password", "player", std::string(17, 'p'), "password", length16},
      {"password with \u00e9", "player", "caf\u00e9", "password", printable},
      // 16 UTF-16 units in 17 bytes: within the length, so the ASCII test decides.
      {"16 units with \u00e9", "player", "\u00e9" + std::string(15, 'p'), "password", printable},
      // An emoji is two units: 15 + 2 is over the length, which is judged first.
      {"17 units with an emoji", "player", std::string(15, 'p') + "\U0001F600", "password", length16},
      {"control character in the login", "play\ter", "secret", "login", printable},
  }};
  for (const FieldCase& row : cases) {
    SCOPED_TRACE(row.name);
    try {
      KelvoLogin::Authenticate(address_.Ip(), GamePort, row.login, SecretBytes::FromText(row.password), Environment());
      ADD_FAILURE() << "the field was accepted";
    } catch (const FieldError& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::Argument);
      EXPECT_STREQ(error.what(), row.message);
      EXPECT_EQ(error.Field(), row.field);
    }
    // Waiting zero milliseconds is enough: Authenticate has already returned, so a connection it
    // made would be in the listener's queue.
    EXPECT_EQ(server_.TryAccept(std::chrono::milliseconds(0)), nullptr) << "a refused field must not connect";
  }
}

TEST_F(LoginAuthenticationTest, SendsTheLoginPacketAndReturnsTheTicketWithAFreshClientKey) {
  const std::string login = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters: only the field's last byte is NUL
  std::vector<std::vector<uint8_t>> keys;
  // Both logins use the same credentials, so a difference between the client keys cannot come from
  // the input.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const Outcome outcome = Authenticate(login, "hunter2", [](DevServer::DevConnection& peer) {
      peer.SendRaw(Success(0xA1B2C3D4, 1));
    });
    ASSERT_FALSE(outcome.failure) << outcome.failure->what();
    const ByteReader packet(outcome.loginPacket);
    EXPECT_EQ(packet.U8(0), KelvoLogin::Login3);
    EXPECT_EQ(std::string(packet.Slice(1, 30).begin(), packet.Slice(1, 30).end()), login);
    EXPECT_EQ(packet.U8(31), 0);
    const std::vector<uint8_t> password(packet.Slice(32, 17).begin(), packet.Slice(32, 17).end());
    // Seven characters and ten zeros fill the 17-byte field.
    EXPECT_EQ(password, (std::vector<uint8_t>{'h', 'u', 'n', 't', 'e', 'r', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::vector<uint8_t> sentKey(packet.Slice(49, 16).begin(), packet.Slice(49, 16).end());

    const KelvoLogin::LoginReply& reply = *outcome.reply;
    EXPECT_EQ(reply.Status, "OK");
    EXPECT_TRUE(reply.Accepted());
    EXPECT_EQ(reply.LoginKey, 0xA1B2C3D4u);
    // The caller must get the very key that went out at offset 49, because the game login presents
    // it again.
    EXPECT_TRUE(std::ranges::equal(reply.ClientKey.Data(), sentKey));
    EXPECT_TRUE(outcome.closed);
    keys.push_back(sentKey);
  }
  EXPECT_NE(keys[0], keys[1]) << "every login needs a fresh client key";
}

struct AnswerCase {
  const char* name;
  std::vector<uint8_t> answer;
  const char* status;
};

// A refusal is a normal return with a status, not an exception. It never carries a ticket: the row
// with key 77 and result 0 still gives LoginKey 0.
TEST_F(LoginAuthenticationTest, RefusalsGiveTheirStatusAndNoTicket) {
  const std::array<uint8_t, 9> noNul{'A', 'L', 'R', 'E', 'A', 'D', 'Y', 'X', 'Y'};
  const std::array<uint8_t, 9> unclean{'A', 'B', 0x01, 0xC3, 0xA9, 0x7F, 0, 'Z', 'Z'};
  const std::vector<AnswerCase> cases{
      {"success with key 0", Success(0, 1), "REJECTED"},
      {"success with result 0", Success(77, 0), "REJECTED"},
      {"WRONGPWD padded with NUL", Failure("WRONGPWD"), "WRONGPWD"},
      {"NOID", Failure("NOID"), "NOID"},
      {"a field without NUL is taken whole", Failure(noNul), "ALREADYXY"},
      // Controls and bytes beyond ASCII never reach a message; the text still ends at the NUL.
      {"unclean bytes", Failure(unclean), "AB????"},
  };
  for (const AnswerCase& row : cases) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = AnsweredWith(row.answer);
    ASSERT_FALSE(outcome.failure) << outcome.failure->what();
    EXPECT_EQ(outcome.reply->Status, row.status);
    EXPECT_FALSE(outcome.reply->Accepted());
    EXPECT_EQ(outcome.reply->LoginKey, 0u);
    EXPECT_TRUE(outcome.reply->ClientKey.Empty());
    EXPECT_TRUE(outcome.closed);
  }
}

// Plays `count` pings and handshakes, alternately, and checks each answer.
void PlayNonAnswers(DevServer::DevConnection& peer, int count) {
  for (int i = 0; i < count; ++i) {
    // Even rounds are pings, so a count of 15 plays 8 pings and 7 handshakes.
    if (i % 2 == 0) {
      peer.Send(KelvoTransport::Ping);
      EXPECT_EQ(peer.ReadByte(), KelvoTransport::Pong);
      continue;
    }
    // Successive handshakes lie 2000 ms apart (701'000, 703'000 and so on). A timing record shared
    // between them would answer the second at T + 2000 − 25 and not at T + 18, so this spacing
    // would show it.
    const uint32_t serverTime = 700'000 + 1000 * static_cast<uint32_t>(i);
    const DevServer::HandshakeReply reply = peer.Handshake(0xBEEF0000 + static_cast<uint32_t>(i), serverTime, 9);
    EXPECT_EQ(reply.Header, KelvoTransport::EncryptedHandshakeReply);
    EXPECT_EQ(reply.Id, 0xBEEF0000 + static_cast<uint32_t>(i));
    // A fresh timing record with margin 25: the reply is the server time plus twice the delta.
    EXPECT_EQ(reply.Time, serverTime + 18);
  }
}

// Pings and handshakes count towards the same limit of sixteen packets. After fifteen of them the
// result is the sixteenth and is still read.
TEST_F(LoginAuthenticationTest, AnswersUpToFifteenPingsAndHandshakesBeforeTheResult) {
  const Outcome outcome = Authenticate("player", "secret", [](DevServer::DevConnection& peer) {
    PlayNonAnswers(peer, 15);
    peer.SendRaw(Success(5, 1));
  });
  ASSERT_FALSE(outcome.failure) << outcome.failure->what();
  EXPECT_EQ(outcome.reply->Status, "OK");
  EXPECT_TRUE(outcome.closed);
}

TEST_F(LoginAuthenticationTest, FailsWithoutAResultAfterSixteenPingsAndHandshakes) {
  const Outcome outcome = Authenticate("player", "secret", [](DevServer::DevConnection& peer) {
    PlayNonAnswers(peer, 16);
    // This result would be the seventeenth packet. The client has given up by then, so even a
    // valid success changes nothing.
    peer.SendRaw(Success(5, 1));
  });
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->Kind(), ErrorKind::InvalidData);
  EXPECT_STREQ(outcome.failure->what(), "The server did not send an authentication result.");
  EXPECT_TRUE(outcome.closed);
}

TEST_F(LoginAuthenticationTest, FailsOnAnUnexpectedHeader) {
  // Six bytes, as long as a success packet, so the failure comes from the header and not from
  // missing data.
  const Outcome outcome = AnsweredWith({99, 0, 0, 0, 0, 0});
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->Kind(), ErrorKind::InvalidData);
  EXPECT_STREQ(outcome.failure->what(), "Unexpected authentication packet 99.");
  EXPECT_TRUE(outcome.closed);
}

TEST_F(LoginAuthenticationTest, ClosesTheConnectionWhenTheServerGoesAway) {
  const Outcome outcome = Authenticate("player", "secret", [](DevServer::DevConnection& peer) {
    // Three of the six bytes: the header and half of the login key. The end of the stream inside a
    // packet must be an EndOfStream error, not a refused login.
    peer.SendPartial(Success(5, 1), 3);
    peer.Close();
  });
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->Kind(), ErrorKind::EndOfStream);
}

TEST(LoginReplyTest, DisposeAndMovesLeaveNoUsableKey) {
  const std::array<uint8_t, 16> key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  KelvoLogin::LoginReply reply("OK", 0x1234, SecretBytes(key));

  KelvoLogin::LoginReply moved(std::move(reply));
  // Reading `reply` after the move is intended: the move must leave it in a defined state that no
  // longer counts as accepted.
  EXPECT_FALSE(reply.Accepted()) << "a moved-from ticket must not be presented again";
  EXPECT_TRUE(moved.Accepted());

  moved.Dispose();
  EXPECT_FALSE(moved.Accepted());
  EXPECT_EQ(moved.LoginKey, 0u);
  // Dispose overwrites the key in place, so the size stays 16 while the bytes become zero. A
  // refused reply differs: its key is empty.
  ASSERT_EQ(moved.ClientKey.Size(), 16u);
  EXPECT_TRUE(std::ranges::all_of(moved.ClientKey.Data(), [](uint8_t byte) { return byte == 0; }));
}

// The server completes the opening in both rounds; they differ in the phase announced at the end.
// The check accepts phase 2 and fails on 10, so a port that runs the authentication service is not
// taken for a game port.
TEST_F(LoginAuthenticationTest, CheckGamePortRunsTheOpeningIntoTheGameLoginPhase) {
  for (const uint8_t phase : {KelvoTransport::GameLoginPhase, KelvoTransport::AuthPhase}) {
    // The cast makes the trace show a number; a uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(phase));
    const std::exception_ptr failure =
        ClientFailure([&] { KelvoLogin::CheckGamePort(address_.Ip(), GamePort); },
                      [&] {
                        peer_ = server_.Accept();
                        peer_->RunOpening(phase);
                      });
    // Also keeps the rounds apart: the first connection has ended before the next one is made to
    // the same listener.
    EXPECT_TRUE(peer_->WaitForClose());
    if (phase == KelvoTransport::GameLoginPhase) {
      EXPECT_FALSE(failure);
      continue;
    }
    ASSERT_TRUE(failure);
    try {
      std::rethrow_exception(failure);
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "Expected encrypted phase 2, received 10.");
    }
  }
}

}  // namespace
}  // namespace Kelvox::Testing
