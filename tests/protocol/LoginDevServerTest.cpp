/*
 * Tests the client's login and game channel against the local game server running in the same
 * process. A test gets a ticket from the auth port, opens a KelvoChannel on the game port with it,
 * and checks what the roster and entry calls return. What the clients sent is compared with the
 * server's record, which is read after the server has stopped. Accounts and granted tickets live
 * in world_ and not in server_, so a test can replace the server and go on with the same account.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/AccountStore.h"
#include "devserver/GameWorld.h"
#include "devserver/LocalGameServer.h"
#include "devserver/LoopbackAddress.h"
#include "platform/core/ByteReader.h"
#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/SecretBytes.h"
#include "protocol/KelvoChannel.h"
#include "protocol/KelvoLogin.h"
#include "protocol/support/OnlineSessionFixture.h"

namespace Kelvox::Testing {
namespace {

using DevServer::AccountStore;
using DevServer::ClientPacket;
using DevServer::EntryScript;
using DevServer::GameWorld;
using DevServer::LocalGameServer;
using DevServer::Service;
using Network::KelvoChannel;
using Network::KelvoLogin;
using Network::KelvoTransport;
using Network::WorldEvent;
using Network::WorldKind;
using Platform::ByteReader;
using Platform::ByteWriter;
using Platform::Error;
using Platform::ErrorKind;
using Platform::SecretBytes;

constexpr const char* Login = AccountStore::DevelopmentLogin;
constexpr const char* Password = AccountStore::DevelopmentPassword;

// The local game server in this process, on a loopback address of the test's own, with the real cipher.
class LoginDevServerTest : public ::testing::Test {
 protected:
  // The script is a parameter so that a derived fixture can play another one; TEST_F itself needs
  // a fixture with a default constructor.
  explicit LoginDevServerTest(EntryScript entry = EntryScript::Default())
      : address_(DevServer::LoopbackAddress::Claim()),
        world_(AccountStore(), std::move(entry)),
        server_(std::make_unique<LocalGameServer>(address_.Ip(), world_)) {}

  // Replaces the clock alone and leaves the other members at their defaults. The environment holds
  // a pointer to clock_, so the clock must outlive the connections made with it.
  KelvoTransport::Environment Environment() {
    KelvoTransport::Environment environment;
    environment.clock = &clock_;
    return environment;
  }

  KelvoLogin::LoginReply Authenticate(const std::string& login, const std::string& password) {
    return KelvoLogin::Authenticate(address_.Ip(), LocalGameServer::AuthPort, login, SecretBytes::FromText(password),
                                    Environment());
  }

  // The channel's constructor performs the game login, so a refused ticket shows up as an
  // exception from this call.
  std::unique_ptr<KelvoChannel> Channel(const KelvoLogin::LoginReply& ticket) {
    return std::make_unique<KelvoChannel>(address_.Ip(), LocalGameServer::GamePort, Login, ticket, Environment());
  }

  // Expects the game login to be refused and returns the error. A channel accepted against
  // expectation is destroyed at once, as nothing keeps the returned pointer.
  Error ChannelFailure(const KelvoLogin::LoginReply& ticket) {
    try {
      Channel(ticket);
    } catch (const Error& error) {
      return error;
    }
    ADD_FAILURE() << "the game login was accepted";
    return Error(ErrorKind::Argument, "none");
  }

  // Every session has ended, and the server found nothing wrong in what the clients sent.
  void ExpectCleanSessions() {
    // Stop comes first, because sessions run on threads of their own and could still add to the
    // failures while the list is compared.
    server_->Stop();
    EXPECT_EQ(server_->Failures(), std::vector<std::string>{});
  }

  static std::vector<uint8_t> Headers(const std::vector<ClientPacket>& packets) {
    std::vector<uint8_t> headers;
    for (const ClientPacket& packet : packets) headers.push_back(packet.Header());
    return headers;
  }

  DevServer::LoopbackAddress address_;
  Platform::ManualClock clock_;
  // Declared before server_, which works on it: members are destroyed in reverse order, so the
  // server is gone before its world.
  GameWorld world_;
  std::unique_ptr<LocalGameServer> server_;
};

TEST_F(LoginDevServerTest, AuthenticatesTheAccountWithAFreshLoginKeyEachTime) {
  const KelvoLogin::LoginReply first = Authenticate(Login, Password);
  const KelvoLogin::LoginReply second = Authenticate(Login, Password);
  EXPECT_EQ(first.Status, "OK");
  EXPECT_EQ(second.Status, "OK");
  EXPECT_NE(first.LoginKey, 0u);
  EXPECT_NE(first.LoginKey, second.LoginKey);
  EXPECT_EQ(Authenticate(Login, "not-it").Status, "WRONGPWD");
  EXPECT_EQ(Authenticate("nobody", Password).Status, "NOID");

  ExpectCleanSessions();
  const std::vector<ClientPacket> sent = server_->Record().Of(Service::Auth);
  // The two refused logins are recorded as well. The calls ran one after another, so the first
  // packet belongs to `first`.
  ASSERT_EQ(sent.size(), 4u);
  const ByteReader packet(sent[0].Bytes);
  ASSERT_EQ(packet.Size(), 65u);
  EXPECT_EQ(packet.U8(0), KelvoLogin::Login3);
  EXPECT_TRUE(std::ranges::equal(packet.Slice(49, 16), first.ClientKey.Data()));
}

TEST_F(LoginDevServerTest, JoinsEverySessionThreadOnceItsConnectionEnded) {
  constexpr int Connections = 50;
  std::vector<std::unique_ptr<Platform::ByteStream>> open;
  for (int i = 0; i < Connections; ++i) {
    // Bare TCP connections that send nothing, so their sessions are still waiting in the opening
    // when the count is taken.
    open.push_back(Platform::TcpConnector::Default().Connect(address_.Ip(), LocalGameServer::AuthPort, {}));
  }
  // Sessions start and end on the server's own threads, so the count is polled until it fits or
  // the patience runs out.
  EXPECT_TRUE(Eventually([&] { return server_->SessionCount() == Connections; }, Patience));
  for (auto& connection : open) connection->Close();
  EXPECT_TRUE(Eventually([&] { return server_->SessionCount() == 0; }, Patience)) << server_->SessionCount();

  // The server still serves after reaping.
  EXPECT_EQ(Authenticate(Login, Password).Status, "OK");
  EXPECT_TRUE(Eventually([&] { return server_->SessionCount() == 0; }, Patience));
}

// A new grant replaces the one before it, so `earlier` is refused although its own login
// succeeded. A refused attempt must not use up the valid ticket, which is accepted afterwards.
TEST_F(LoginDevServerTest, GameLoginAcceptsOnlyTheTicketGrantedLast) {
  const KelvoLogin::LoginReply earlier = Authenticate(Login, Password);
  const KelvoLogin::LoginReply ticket = Authenticate(Login, Password);
  std::vector<uint8_t> otherKey(ticket.ClientKey.Data().begin(), ticket.ClientKey.Data().end());
  // Flips one bit in the last of the 16 key bytes. The login key stays right, so the refusal shows
  // that the client key is compared to its end.
  otherKey[15] ^= 1;
  const KelvoLogin::LoginReply forged("OK", ticket.LoginKey, SecretBytes(otherKey));

  for (const KelvoLogin::LoginReply* refused : {&earlier, &forged}) {
    const Error error = ChannelFailure(*refused);
    EXPECT_EQ(error.Kind(), ErrorKind::InvalidData);
    EXPECT_STREQ(error.what(), "NOID");
  }

  const std::unique_ptr<KelvoChannel> channel = Channel(ticket);
  EXPECT_EQ(channel->Empire(), 0);
  EXPECT_TRUE(channel->Characters()->empty());
  // The account is in a session as long as this channel is open.
  const Error already = ChannelFailure(ticket);
  EXPECT_EQ(already.Kind(), ErrorKind::InvalidData);
  EXPECT_STREQ(already.what(), "ALREADY");
  channel->Dispose();
  ExpectCleanSessions();
}

// The order of the calls matters: the empire can be set while the account has no characters, so
// the first SetEmpire succeeds and the last one, after Heroine was created, is refused.
TEST_F(LoginDevServerTest, RosterExchangesChangeTheAccountForLaterLogins) {
  const KelvoLogin::LoginReply ticket = Authenticate(Login, Password);
  {
    const std::unique_ptr<KelvoChannel> channel = Channel(ticket);
    EXPECT_EQ(channel->SetEmpire(2), "Imperiul a fost salvat.");
    EXPECT_EQ(channel->CreateCharacter(0, "Hero", 1), "Personajul a fost creat.");
    // Names are compared without regard to case and across slots: "hero" in slot 1 collides with
    // "Hero" in slot 0.
    EXPECT_EQ(channel->CreateCharacter(1, "hero", 0), "Numele este deja folosit.");
    EXPECT_EQ(channel->DeleteCharacter(0, "7654321"),
              "Ștergerea a fost refuzată. Verifică codul și regulile serverului.");
    EXPECT_EQ(channel->DeleteCharacter(0, std::string(GameWorld::DeleteCode)), "Personajul a fost șters.");
    EXPECT_EQ(channel->CreateCharacter(3, "Heroine", 4), "Personajul a fost creat.");
    EXPECT_EQ(channel->SetEmpire(1), "Imperiul se alege pe un cont fără personaje.");
    channel->Dispose();
  }
  // A restarted server over the same world: the sessions above have surely ended, and the account lives on.
  server_.reset();
  server_ = std::make_unique<LocalGameServer>(address_.Ip(), world_);
  const std::unique_ptr<KelvoChannel> again = Channel(ticket);
  // Still the first choice, as the refused SetEmpire(1) changed nothing. The ticket from before
  // the restart is accepted again.
  EXPECT_EQ(again->Empire(), 2);
  ASSERT_EQ(again->Characters()->size(), 1u);
  const KelvoChannel::Character& heroine = again->Characters()->front();
  EXPECT_EQ(heroine.Slot, 3);
  EXPECT_EQ(heroine.Name, "Heroine");
  EXPECT_EQ(heroine.Race, 4);
  EXPECT_EQ(heroine.Level, 1);
  EXPECT_EQ(heroine.Port, LocalGameServer::GamePort);
  again->Dispose();
  ExpectCleanSessions();
}

// Compares whole packets, so a shifted field or a changed padding length is noticed even where the
// server would accept it. The results of the roster calls do not matter here.
TEST_F(LoginDevServerTest, RecordsTheRosterRequestsByteForByte) {
  const KelvoLogin::LoginReply ticket = Authenticate(Login, Password);
  const std::unique_ptr<KelvoChannel> channel = Channel(ticket);
  channel->SetEmpire(3);
  channel->CreateCharacter(2, "Mihai", 5);
  channel->DeleteCharacter(2, "0000000");
  channel->Dispose();
  ExpectCleanSessions();

  const std::vector<ClientPacket> sent = server_->Record().Of(Service::Game);
  // Game login, empire, creation and deletion, in the order of the calls. Service::Game leaves out
  // the login packet sent to the auth port.
  ASSERT_EQ(Headers(sent), (std::vector<uint8_t>{109, 90, 4, 5}));
  const std::vector<uint8_t> login = ByteWriter()
                                         .U8(109)
                                         .Field(Login, 31)
                                         .U32(ticket.LoginKey)
                                         .Raw(ticket.ClientKey.Data())
                                         .Take();
  EXPECT_EQ(sent[0].Bytes, login);
  EXPECT_EQ(sent[1].Bytes, (std::vector<uint8_t>{90, 3}));
  // Header, slot, a 25-byte name, a 16-bit race and five zero bytes: 1 + 1 + 25 + 2 + 5 = 34.
  EXPECT_EQ(sent[2].Bytes, ByteWriter().U8(4).U8(2).Field("Mihai", 25).U16(5).Zeros(5).Take());
  // The seven characters of the code are followed by a NUL, which makes ten bytes with header and
  // slot.
  EXPECT_EQ(sent[3].Bytes, (std::vector<uint8_t>{5, 2, '0', '0', '0', '0', '0', '0', '0', 0}));
}

TEST_F(LoginDevServerTest, EndsTheSessionOnAPacketLaidOutOtherwise) {
  const KelvoLogin::LoginReply ticket = Authenticate(Login, Password);
  const std::unique_ptr<KelvoChannel> channel = Channel(ticket);
  // As long as a valid creation, 34 bytes, but the last of the five padding bytes is 1, so the
  // padding check is what must refuse it.
  std::vector<uint8_t> create = ByteWriter().U8(4).U8(0).Field("Name", 25).U16(0).Zeros(4).U8(1).Take();
  // Written straight to the transport, because CreateCharacter would lay the packet out correctly.
  channel->Transport().Write(create);
  EXPECT_THROW(channel->ReadPacket(), Error) << "the server closes the connection";
  // Called directly and not through ExpectCleanSessions, which demands an empty failure list;
  // exactly one failure is wanted here.
  server_->Stop();
  const std::vector<std::string> failures = server_->Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("The creation padding is not all zero."), std::string::npos) << failures[0];
}

// A world packet that removes one object: header 2 and its 32-bit vid. The vids 77 and 78 mark the
// two places in the script, so the received events show where each came from.
std::vector<uint8_t> Remove(uint32_t vid) { return ByteWriter().U8(2).U32(vid).Take(); }

EntryScript ScriptedEntry() {
  EntryScript script;
  script.BeforeMain = {Remove(77)};
  script.MainHeader = EntryScript::MainCharacterWithVolume;
  script.Music = "night.mp3";
  script.MusicVolume = 0.5f;
  script.SkillGroup = 2;
  script.BeforePlaying = {Remove(78)};
  script.MapIndex = 7;
  script.MapName = "test_map";
  return script;
}

class LoginDevServerEntryTest : public LoginDevServerTest {
 protected:
  LoginDevServerEntryTest() : LoginDevServerTest(ScriptedEntry()) {}
};

// Collects the events of Select and Enter in one list, so their order across both calls is
// checked: the removal before the main character, the one before playing, then the player's own
// appearance.
TEST_F(LoginDevServerEntryTest, SelectAndEnterPlayTheEntryScript) {
  const KelvoLogin::LoginReply ticket = Authenticate(Login, Password);
  const std::unique_ptr<KelvoChannel> channel = Channel(ticket);
  channel->SetEmpire(1);
  channel->CreateCharacter(0, "Ioana", 3);
  std::vector<WorldEvent> events;
  const auto receive = [&events](const WorldEvent& event) { events.push_back(event); };

  const KelvoChannel::Position selected = channel->Select(0, receive);
  EXPECT_NE(selected.Vid, 0u);
  EXPECT_EQ(selected.Name, "Ioana");
  EXPECT_EQ(selected.Race, 3);
  EXPECT_EQ(selected.Music, "night.mp3");
  EXPECT_FLOAT_EQ(selected.MusicVolume, 0.5f);
  EXPECT_EQ(selected.SkillGroup, 2);
  const KelvoChannel::Position entered = channel->Enter(selected, receive, "ro", 23);
  EXPECT_EQ(entered.Vid, selected.Vid);
  EXPECT_EQ(entered.MapIndex, 7);
  EXPECT_EQ(entered.MapName, "test_map");
  EXPECT_EQ(entered.X, channel->Characters()->front().X);
  EXPECT_EQ(entered.Y, channel->Characters()->front().Y);

  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].Kind, WorldKind::Remove);
  EXPECT_EQ(events[0].Vid, 77u);
  EXPECT_EQ(events[1].Kind, WorldKind::Remove);
  EXPECT_EQ(events[1].Vid, 78u);
  EXPECT_EQ(events[2].Kind, WorldKind::Add);
  EXPECT_EQ(events[2].Vid, selected.Vid);
  channel->Dispose();
  ExpectCleanSessions();

  const std::vector<ClientPacket> sent = server_->Record().Of(Service::Game);
  // After login, empire and creation come 6 for the selection, then 241 and 10 from Enter.
  ASSERT_EQ(Headers(sent), (std::vector<uint8_t>{109, 90, 4, 6, 241, 10}));
  // The last two arguments of Enter, "ro" and 23, go out as text, each at the end of its own
  // 33-byte field.
  EXPECT_EQ(sent[4].Bytes, ByteWriter().U8(241).Field("Tamsko/ro", 33).Field("Tamsko/23", 33).Take());
}

TEST(LoginAccountStoreTest, ReadsLoginPasswordLinesAndRefusesMalformedOnes) {
  // One text covers the accepted forms: a comment line, an empty line, and endings with and
  // without a carriage return. A line is split at its first colon, so the password
  // "pw:with:colons" keeps the others.
  const AccountStore store = AccountStore::FromText("# local accounts\nalice:pw:with:colons\r\n\nbob:b\n");
  EXPECT_EQ(store.Check("alice", "pw:with:colons"), "OK");
  EXPECT_EQ(store.Check("bob", "b"), "OK");
  EXPECT_EQ(store.Check("bob", "B"), "WRONGPWD");
  EXPECT_EQ(store.Check(AccountStore::DevelopmentLogin, AccountStore::DevelopmentPassword), "NOID")
      << "a file replaces the development account";
  EXPECT_EQ(AccountStore().Check(AccountStore::DevelopmentLogin, AccountStore::DevelopmentPassword), "OK");
  // No colon, an empty login, an empty password, a password of 17 characters where 16 is the
  // client's limit, and a control character. Each line is parsed alone, so it must cause the
  // exception by itself.
  for (const char* line : {"nocolon", ":nologin", "nopassword:", "toolong:12345678901234567", "tab:\tx"}) {
    SCOPED_TRACE(line);
    EXPECT_THROW(AccountStore::FromText(line), std::runtime_error);
  }
}

}  // namespace
}  // namespace Kelvox::Testing
