/*
 * Runs a KelvoTransport client against a scripted peer over real sockets, from connecting and
 * handshakes through key agreement and encrypted traffic to closing. Tests start with Connect for
 * a plain connection, with Open for one that has finished the key agreement, or build a client of
 * their own. Where the two ends wait for each other, ClientFailure or Together takes one function
 * for each end; a client exception comes back as a pointer that RaisedBy turns into an Error. Time
 * limits and clock estimates follow clock_, which the tests advance by hand.
 */
#include <array>
#include <cstring>
#include <openssl/bn.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "platform/core/Random.h"
#include "platform/net/TcpListener.h"
#include "protocol/KelvoTransport.h"
#include "protocol/support/GameServerFixture.h"

namespace Kelvox::Testing {
namespace {

using Network::KelvoTransport;
using Platform::Error;
using Platform::ErrorKind;

// Runs `action` and returns the Error it raised; fails the test when it raised none.
template <class Action>
Error Raised(Action&& action) {
  // An exception of another type is not caught here; it passes through to the caller.
  try {
    action();
  } catch (const Error& error) {
    return error;
  }
  // Reached when the action returned normally. The placeholder Error below lets the caller's own
  // comparisons run and fail with their messages.
  ADD_FAILURE() << "no Error was raised";
  return Error(ErrorKind::Argument, "none");
}

// Rethrows the client's captured exception inside Raised to get it back as an Error. A null
// pointer means that the client finished normally; it is reported here, because rethrowing a null
// exception_ptr is undefined behaviour.
Error RaisedBy(const std::exception_ptr& failure) {
  if (!failure) {
    ADD_FAILURE() << "the client did not fail";
    return Error(ErrorKind::Argument, "none");
  }
  return Raised([&] { std::rethrow_exception(failure); });
}

class KelvoTransportTest : public GameServerFixture {};

// One row of the handshake table. T is the server time carried by the row's handshake, and both
// expected offsets are relative to it.
struct HandshakeCase {
  const char* name;
  uint32_t gapMs;        // server time since the previous handshake of the same record (0 = first)
  // Subtracted from the measured round trip to get the reply offset: 40 − 25 = 15 in the second
  // row. A row without a usable measurement ignores it.
  uint32_t margin;
  // Used when there is no measured round trip: the reply is T + 2 × delta and the clock T + delta,
  // so 7 gives 14 and 7.
  uint32_t delta;
  int32_t replyOffset;   // reply time − T
  int32_t clockOffset;   // server clock estimate − T
};

// The smallest gap so far counts as the round trip. After gaps of 40 and 30 the third row uses 30:
// reply 30 − 5 = 25, clock 30 / 2 = 15. The gap of 5001 falls back to delta, 2 × 9 = 18, but keeps
// the 30, so the last row replies at 30 − 25 = 5 although its own gap is 40.
TEST_F(KelvoTransportTest, HandshakeRepliesFollowTheMeasuredRoundTrip) {
  // One timing record across the rows, as in an opening.
  const std::array<HandshakeCase, 5> cases{{
      {"fresh", 0, 25, 7, 14, 7},
      {"+40 ms, margin 25", 40, 25, 7, 15, 20},
      {"+30 ms, margin 5", 30, 5, 7, 25, 15},
      {"gap over 5000 ms", 5001, 45, 9, 18, 9},
      // The gap was no round trip: the 30 ms measured before it still bounds this one.
      {"+40 ms after the gap", 40, 25, 9, 5, 15},
  }};
  Connect();
  // Declared outside the loop because the rows build on each other; a new record for each row
  // would make them all behave like the first.
  KelvoTransport::HandshakeTiming timing;
  uint32_t serverTime = 1'000'000;
  for (const HandshakeCase& row : cases) {
    SCOPED_TRACE(row.name);
    serverTime += row.gapMs;
    peer_->SendHandshake(0xA1B2C3D4, serverTime, row.delta);
    client_->Expect(KelvoTransport::Handshake);
    client_->ReplyHandshake(timing, row.margin);
    // The test clock has not moved since the reply, so the estimate can be compared exactly.
    EXPECT_EQ(client_->ServerTime(), serverTime + static_cast<uint32_t>(row.clockOffset));
    const DevServer::HandshakeReply reply = peer_->ReadHandshakeReply();
    EXPECT_EQ(reply.Header, KelvoTransport::Handshake);
    EXPECT_EQ(reply.Id, 0xA1B2C3D4u);
    EXPECT_EQ(reply.Time, serverTime + static_cast<uint32_t>(row.replyOffset));
    EXPECT_EQ(reply.Trailer, 0u);
  }
  // The record ends up with the time of the last handshake, from which a next gap would be
  // measured.
  EXPECT_EQ(timing.PreviousTime, serverTime);
}

// ReplyHandshake without arguments has no earlier measurement to go by, so delta decides: 500'000
// + 2 × 12 for the reply and 500'000 + 12 for the clock. From there the estimate runs with the
// clock, and 250 ms later it is 500'262.
TEST_F(KelvoTransportTest, HandshakeAfterEncryptionUsesHeader252AndAFreshRecord) {
  Open();
  peer_->SendHandshake(77, 500'000, 12);
  client_->Expect(KelvoTransport::Handshake);
  client_->ReplyHandshake();
  const DevServer::HandshakeReply reply = peer_->ReadHandshakeReply();
  EXPECT_EQ(reply.Header, KelvoTransport::EncryptedHandshakeReply);
  EXPECT_EQ(reply.Time, 500'024u);
  EXPECT_EQ(client_->ServerTime(), 500'012u);
  clock_.Advance(std::chrono::milliseconds(250));
  EXPECT_EQ(client_->ServerTime(), 500'262u);
}

// The limit counts handshakes, not time: the clock is not advanced here, yet the 34th ends the
// negotiation with a Timeout error. Running 33 as well fixes the exact boundary.
TEST_F(KelvoTransportTest, OpeningAnswersThirtyThreeHandshakesAndRefusesTheThirtyFourth) {
  for (const int handshakes : {33, 34}) {
    SCOPED_TRACE(handshakes);
    DevServer::DevServer server(address_.Ip(), GamePort + handshakes);
    // Held outside the two functions so that the client can still be asked for its count after
    // they have returned.
    std::unique_ptr<KelvoTransport> client;
    std::unique_ptr<DevServer::DevConnection> peer;
    const std::exception_ptr failure = ClientFailure(
        [&] {
          client = std::make_unique<KelvoTransport>(address_.Ip(), GamePort + handshakes, Environment());
          client->Negotiate(KelvoTransport::GameLoginPhase);
        },
        [&] {
          peer = server.Accept();
          peer->RunOpening(KelvoTransport::GameLoginPhase, handshakes);
        });
    if (handshakes == 33) {
      EXPECT_FALSE(failure);
      EXPECT_EQ(client->HandshakesAnswered(), 33);
      continue;
    }
    const Error error = RaisedBy(failure);
    EXPECT_EQ(error.Kind(), ErrorKind::Timeout);
    EXPECT_STREQ(error.what(), "Serverul nu a confirmat sincronizarea conexiunii. Încearcă din nou.");
  }
}

TEST_F(KelvoTransportTest, OpeningGivesUpFifteenSecondsAfterItStarted) {
  Connect();
  const std::exception_ptr failure = ClientFailure([&] { client_->Negotiate(KelvoTransport::GameLoginPhase); },
                                                   [&] {
                                                     peer_->SendPhase(1);
                                                     peer_->Handshake(1, 1000, 5);
                                                     peer_->Handshake(2, 1040, 5);
                                                     // Advanced after the second reply was read, so the
                                                     // client has surely started its opening by then and
                                                     // finds the full 15 seconds elapsed at the third
                                                     // handshake.
                                                     clock_.Advance(std::chrono::milliseconds(15000));
                                                     // SendHandshake and not Handshake: the client closes
                                                     // instead of answering, so there is no reply to
                                                     // read.
                                                     peer_->SendHandshake(3, 1080, 5);
                                                     EXPECT_TRUE(peer_->WaitForClose());
                                                   });
  const Error error = RaisedBy(failure);
  EXPECT_EQ(error.Kind(), ErrorKind::Timeout);
  EXPECT_STREQ(error.what(), "Serverul nu a confirmat sincronizarea conexiunii. Încearcă din nou.");
}

// One way for the server to break the opening, with the client error it must cause. `prepares` is
// the number of key preparations made by then; it is 1 for the last row alone, where the fault
// comes after the key agreement.
struct OpeningFault {
  const char* name;
  std::function<void(DevServer::DevConnection&)> script;
  ErrorKind kind;
  const char* message;
  int prepares;
};

TEST_F(KelvoTransportTest, EachOpeningFaultRaisesItsOwnErrorAndClosesTheConnection) {
  const std::vector<OpeningFault> faults{
      {"wrong first byte", [](auto& peer) { peer.SendRaw(Bytes({7, 1})); }, ErrorKind::InvalidData,
       "Expected Kelvox packet 253, received 7.", 0},
      {"wrong opening phase", [](auto& peer) { peer.SendPhase(2); }, ErrorKind::InvalidData,
       "Expected the handshake phase.", 0},
      {"no handshake first", [](auto& peer) { peer.SendPhase(1), peer.SendRaw(Bytes({251})); }, ErrorKind::InvalidData,
       "Expected Kelvox packet 255, received 251.", 0},
      {"other packet in the loop",
       [](auto& peer) {
         peer.SendPhase(1);
         peer.Handshake(1, 100, 5);
         peer.SendRaw(Bytes({9}));
       },
       ErrorKind::InvalidData, "Expected Kelvox key negotiation, received packet 9.", 0},
      {"key sizes 256/128",
       [](auto& peer) {
         peer.SendPhase(1);
         peer.Handshake(1, 100, 5);
         peer.SendKeyAgreement(256, 128);
       },
       ErrorKind::InvalidData, "Unexpected Kelvox DH2 key size.", 0},
      {"wrong encrypted phase",
       [](auto& peer) {
         peer.SendPhase(1);
         peer.Handshake(1, 100, 5);
         peer.SendKeyAgreement();
         peer.ReadClientKey();
         peer.SendKeyComplete();
         peer.SendPhase(3);
       },
       ErrorKind::InvalidData, "Expected encrypted phase 2, received 3.", 1},
  };
  // ++port gives each row its own listener from GamePort + 101 upwards. Later tests start at
  // offsets 200, 300 and 400, so the blocks do not overlap.
  int port = GamePort + 100;
  for (const OpeningFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    DevServer::DevServer server(address_.Ip(), ++port);
    // Declared before the client and therefore destroyed after it, because the client's
    // environment points to this cipher's table.
    CountingCipher cipher;
    Network::KelvoTransport::Environment environment = Environment();
    environment.cipher = &cipher.Table();
    // The constructor already connects, so the listener must exist before this line; Accept then
    // picks up the waiting connection.
    KelvoTransport client(address_.Ip(), port, environment);
    std::unique_ptr<DevServer::DevConnection> peer = server.Accept();
    const std::exception_ptr failure = ClientFailure([&] { client.Negotiate(KelvoTransport::GameLoginPhase); },
                                                     [&] { fault.script(*peer); });
    const Error error = RaisedBy(failure);
    EXPECT_EQ(error.Kind(), fault.kind);
    EXPECT_STREQ(error.what(), fault.message);
    EXPECT_EQ(cipher.prepares.load(), fault.prepares);
    EXPECT_TRUE(peer->WaitForClose()) << "the failed transport must close its socket";
    // The client object is still in scope, so this release came from the failed negotiation and
    // not from the destructor.
    EXPECT_EQ(cipher.frees.load(), 1);
  }
}

// The 261 bytes are one header byte, two sizes of two bytes each and the 256-byte client value.
TEST_F(KelvoTransportTest, KeyMessageIs261BytesWithTheClientValue) {
  Connect();
  std::vector<uint8_t> message;
  Together([&] { client_->Negotiate(KelvoTransport::AuthPhase); },
           [&] {
             peer_->SendPhase(1);
             peer_->Handshake(1, 100, 5);
             peer_->SendKeyAgreement();
             message = peer_->ReadClientKey();
             peer_->SendKeyComplete();
             peer_->SendPhase(KelvoTransport::AuthPhase);
           });
  ASSERT_EQ(message.size(), 261u);
  EXPECT_EQ(message[0], 251);
  // Both sizes are 256, sent as little-endian 16-bit numbers: low byte 0x00, then high byte 0x01.
  EXPECT_EQ(message[1], 0x00);
  EXPECT_EQ(message[2], 0x01);
  EXPECT_EQ(message[3], 0x00);
  EXPECT_EQ(message[4], 0x01);
  EXPECT_NE(std::vector<uint8_t>(message.begin() + 5, message.end()), std::vector<uint8_t>(256, 0));
  EXPECT_TRUE(client_->Encrypted());
  EXPECT_EQ(cipher_.prepares.load(), 1);
  EXPECT_EQ(cipher_.activates.load(), 1);
}

// The peer plays a correct opening and the fault sits in the client's cipher table. A result of 0
// means failure, but a result of 1 is not enough: the agreed length and the size written back
// through the pointers are checked too.
TEST_F(KelvoTransportTest, RefusedKeyAgreementStepsFailTheNegotiation) {
  const std::vector<std::pair<const char*, std::function<void(CountingCipher&)>>> faults{
      {"prepare fails", [](CountingCipher& c) { c.prepareResult = [](uint16_t*, uint16_t*) { return 0; }; }},
      {"prepare leaves agreed at 128",
       [](CountingCipher& c) { c.prepareResult = [](uint16_t* agreed, uint16_t*) { return *agreed = 128, 1; }; }},
      {"prepare leaves size at 0",
       [](CountingCipher& c) { c.prepareResult = [](uint16_t*, uint16_t* size) { return *size = 0, 1; }; }},
      {"activate fails", [](CountingCipher& c) { c.activateResult = [] { return 0; }; }},
  };
  int port = GamePort + 200;
  for (const auto& [name, inject] : faults) {
    SCOPED_TRACE(name);
    DevServer::DevServer server(address_.Ip(), ++port);
    CountingCipher cipher;
    inject(cipher);
    Network::KelvoTransport::Environment environment = Environment();
    environment.cipher = &cipher.Table();
    KelvoTransport client(address_.Ip(), port, environment);
    std::unique_ptr<DevServer::DevConnection> peer = server.Accept();
    const Error error = RaisedBy(ClientFailure([&] { client.Negotiate(KelvoTransport::GameLoginPhase); },
                                               [&] {
                                                 peer->SendPhase(1);
                                                 peer->Handshake(1, 100, 5);
                                                 peer->SendKeyAgreement();
                                                 EXPECT_TRUE(peer->WaitForClose());
                                               }));
    EXPECT_EQ(error.Kind(), ErrorKind::Io);
    EXPECT_STREQ(error.what(), "Kelvox DH2 key negotiation failed.");
  }
}

// Public values a peer must never get a key agreement accepted with.
std::vector<std::pair<const char*, std::vector<uint8_t>>> BadPublicValues() {
  std::vector<uint8_t> prime(256);
  // With a null argument OpenSSL allocates the number, so it has to be freed here. The 2048-bit
  // prime fills exactly 256 bytes, written big-endian, which makes the last byte the lowest.
  BIGNUM* p = BN_get_rfc3526_prime_2048(nullptr);
  BN_bn2binpad(p, prime.data(), 256);
  BN_free(p);
  // Changes the last byte alone: 0xFF becomes 0xFE for p-1 and 0xFD for p-2.
  auto minus = [&](uint8_t amount) {
    std::vector<uint8_t> value = prime;
    value[255] = static_cast<uint8_t>(value[255] - amount);  // the prime ends in 0xFF: no borrow
    return value;
  };
  std::vector<uint8_t> zero(256, 0);
  std::vector<uint8_t> one(256, 0);
  one[255] = 1;
  // 0, 1 and p-1 would force a trivial shared secret, and p and all 0xFF are not below the prime.
  // p-2 passes a plain range check of 2 to p-2, but it lies outside the subgroup of order (p-1)/2
  // that 2 generates, so it takes a subgroup test to refuse it.
  return {{"0", zero}, {"1", one}, {"p-1", minus(1)}, {"p", prime}, {"all 0xFF", std::vector<uint8_t>(256, 0xFF)},
          {"p-2", minus(2)}};
}

TEST_F(KelvoTransportTest, ServerValuesOutsideTheGroupAreRefused) {
  int port = GamePort + 300;
  for (const auto& [name, value] : BadPublicValues()) {
    SCOPED_TRACE(name);
    DevServer::DevServer server(address_.Ip(), ++port);
    KelvoTransport client(address_.Ip(), port, Environment());
    std::unique_ptr<DevServer::DevConnection> peer = server.Accept();
    const Error error = RaisedBy(ClientFailure([&] { client.Negotiate(KelvoTransport::GameLoginPhase); },
                                               [&] {
                                                 peer->SendPhase(1);
                                                 peer->Handshake(1, 100, 5);
                                                 // The announced sizes are the accepted ones, 256 and
                                                 // 256, so the refusal must come from the value
                                                 // itself.
                                                 peer->SendKeyAgreement(256, 256, std::span<const uint8_t>(value));
                                                 EXPECT_TRUE(peer->WaitForClose());
                                               }));
    EXPECT_EQ(error.Kind(), ErrorKind::Io);
    EXPECT_STREQ(error.what(), "Kelvox DH2 key negotiation failed.");
  }
}

// The cipher state has to carry on from call to call. The pieces cut the stream at other places
// than the far side does, so a restart at a call boundary would spoil the bytes after it.
TEST_F(KelvoTransportTest, EncryptedBytesDecryptOnTheOtherSideInAnyPieces) {
  Open();
  // The fixed seed repeats the same bytes and piece sizes in each run.
  Platform::Random random(20261227);
  std::vector<uint8_t> plain(5000);
  for (uint8_t& byte : plain) byte = static_cast<uint8_t>(random.NextInt());

  // Server to client: read back in random piece sizes.
  peer_->SendRaw(plain);
  std::vector<uint8_t> received;
  while (received.size() < plain.size()) {
    // Capped at what is left, since a read past the 5000 bytes sent would wait for data that never
    // comes.
    const auto piece = static_cast<int32_t>(
        std::min<int64_t>(random.Range(1, 700), static_cast<int64_t>(plain.size() - received.size())));
    const std::vector<uint8_t> bytes = client_->Read(piece);
    received.insert(received.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(received, plain);

  // Client to server, written in random pieces; the caller's buffer holds ciphertext afterwards.
  size_t sent = 0;
  bool changed = false;
  while (sent < plain.size()) {
    const auto piece = static_cast<size_t>(std::min<int64_t>(random.Range(1, 700), static_cast<int64_t>(plain.size() - sent)));
    std::vector<uint8_t> bytes(plain.begin() + static_cast<std::ptrdiff_t>(sent),
                               plain.begin() + static_cast<std::ptrdiff_t>(sent + piece));
    client_->Write(bytes);
    // Gathered over all pieces, because a very short piece can encrypt to itself by chance.
    changed = changed || bytes != std::vector<uint8_t>(plain.begin() + static_cast<std::ptrdiff_t>(sent),
                                                       plain.begin() + static_cast<std::ptrdiff_t>(sent + piece));
    sent += piece;
  }
  // Taken before the read, so that the growth afterwards can be compared with the 5000 bytes
  // written: encryption adds neither framing nor padding.
  const size_t openingBytes = peer_->Received().size();
  EXPECT_EQ(peer_->Read(plain.size()), plain);
  EXPECT_EQ(peer_->Received().size(), openingBytes + plain.size());
  EXPECT_TRUE(changed) << "Write must leave ciphertext in the caller's array";
}

// Both connections send the same 64 bytes at the same point of the stream, so equal ciphertexts
// would mean equal keystreams.
TEST_F(KelvoTransportTest, NoTwoConnectionsShareAKeystream) {
  std::vector<std::vector<uint8_t>> ciphertexts;
  for (int connection = 0; connection < 2; ++connection) {
    Open();
    std::vector<uint8_t> bytes(64, 0x5A);
    client_->Write(bytes);
    EXPECT_EQ(peer_->Read(64), std::vector<uint8_t>(64, 0x5A));
    // Write encrypted in place, so `bytes` now holds what went over the wire.
    ciphertexts.push_back(bytes);
  }
  EXPECT_NE(ciphertexts[0], ciphertexts[1]);
}

// Dispose runs twice and the destructor once more; the cipher handle must be released by the first
// of them and left alone by the others.
TEST_F(KelvoTransportTest, CipherIsFreedExactlyOnce) {
  Open();
  client_->Dispose();
  client_->Dispose();
  client_.reset();
  EXPECT_EQ(cipher_.news.load(), 1);
  EXPECT_EQ(cipher_.frees.load(), 1);
}

TEST_F(KelvoTransportTest, InvalidCipherHandleFailsTheConstructorAndClosesTheSocket) {
  for (const intptr_t invalid : {intptr_t{0}, intptr_t{-1}}) {
    SCOPED_TRACE(invalid);
    CountingCipher cipher;
    cipher.newResult = [invalid] { return invalid; };
    Network::KelvoTransport::Environment environment = Environment();
    environment.cipher = &cipher.Table();
    const Error error = Raised([&] { KelvoTransport client(address_.Ip(), GamePort, environment); });
    EXPECT_EQ(error.Kind(), ErrorKind::Io);
    EXPECT_STREQ(error.what(), "Could not create the Kelvox cipher.");
    // The client connects before it asks for a cipher, so the server has a connection to accept.
    // The constructor must see to closing it, as the destructor of an object whose constructor
    // threw does not run.
    EXPECT_TRUE(server_.Accept()->WaitForClose());
    // Neither 0 nor -1 is a handle, so nothing may be passed to the free function.
    EXPECT_EQ(cipher.frees.load(), 0);
  }
}

TEST_F(KelvoTransportTest, RefusedPortRaisesTheSystemText) {
  const Error error = Raised([&] { KelvoTransport client(address_.Ip(), GamePort - 1, Environment()); });
  EXPECT_EQ(error.Kind(), ErrorKind::Io);
  EXPECT_STREQ(error.what(), std::strerror(ECONNREFUSED));
  // The cipher is created after the connection stands, so a refused connection must not have asked
  // for one.
  EXPECT_EQ(cipher_.news.load(), 0);
}

TEST_F(KelvoTransportTest, ConnectGivesUpAfterFiveSecondsOfTheClock) {
  // A listener with a zero backlog that already holds one unaccepted connection leaves the next one pending.
  Platform::TcpListener full(address_.Ip(), GamePort + 400, 0);
  KelvoTransport first(address_.Ip(), GamePort + 400, Environment());
  // The second client blocks in its constructor, so it runs on another thread while this one moves
  // the clock.
  std::future<Error> second = std::async(std::launch::async, [&] {
    return Raised([&] { KelvoTransport pending(address_.Ip(), GamePort + 400, Environment()); });
  });
  // Each round waits 20 ms of real time and adds 500 ms to the test clock. A limit of 5000 ms is
  // thus reached after about ten rounds, or some 200 ms.
  while (second.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    clock_.Advance(std::chrono::milliseconds(500));
  }
  const Error error = second.get();
  EXPECT_EQ(error.Kind(), ErrorKind::Timeout);
  EXPECT_EQ(std::string(error.what()), "TCP timeout on port " + std::to_string(GamePort + 400) + ".");
}

TEST_F(KelvoTransportTest, ReadOfZeroBytesTouchesNeitherSocketNorCipher) {
  Open();
  const int transforms = cipher_.transforms.load();
  EXPECT_TRUE(client_->Read(0).empty());
  EXPECT_EQ(cipher_.transforms.load(), transforms);
  peer_->SendRaw(Bytes({1, 2, 3}));
  // Getting these three bytes intact shows that the empty read moved neither the stream nor the
  // cipher state.
  EXPECT_EQ(client_->Read(3), Bytes({1, 2, 3}));
}

TEST_F(KelvoTransportTest, FailedTransformsRaiseTheirMessages) {
  Open();
  // Set after Open, so that the opening itself still runs with working transforms.
  cipher_.transformResult = [] { return 0; };
  std::vector<uint8_t> packet{1, 2};
  Error error = Raised([&] { client_->Write(packet); });
  EXPECT_EQ(error.Kind(), ErrorKind::Io);
  EXPECT_STREQ(error.what(), "Kelvox packet encryption failed.");
  peer_->SendRaw(Bytes({1}));
  error = Raised([&] { client_->ReadByte(); });
  EXPECT_EQ(error.Kind(), ErrorKind::Io);
  EXPECT_STREQ(error.what(), "Kelvox packet decryption failed.");
}

TEST_F(KelvoTransportTest, PeerClosingIsReadableAndEndsTheStream) {
  Open();
  const std::vector<uint8_t> packet{3, 1, 2, 3, 4};
  // Sends three of the five bytes, so the stream ends in the middle of the packet.
  peer_->SendPartial(packet, 3);
  peer_->Close();
  EXPECT_TRUE(client_->CanRead());
  EXPECT_EQ(client_->Read(3), Bytes({3, 1, 2}));
  // No bytes are left, but the end of the stream counts as readable too. A caller that polls
  // CanRead therefore goes on to Read and learns of the closing there.
  EXPECT_TRUE(client_->CanRead());
  const Error error = Raised([&] { client_->Read(2); });
  EXPECT_EQ(error.Kind(), ErrorKind::EndOfStream);
  EXPECT_STREQ(error.what(), "Kelvox closed the TCP connection.");
}

TEST_F(KelvoTransportTest, CanReadIsFalseOnAQuietConnection) {
  Open();
  EXPECT_FALSE(client_->CanRead());
  peer_->SendRaw(Bytes({9}));
  // Polls because SendRaw can return before the byte has reached the client's socket.
  while (!client_->CanRead()) {
  }
  EXPECT_EQ(client_->ReadByte(), 9);
}

TEST_F(KelvoTransportTest, WritingToAClosedPeerIsAnErrorNotASignal) {
  Open();
  peer_->Close();
  const Error error = Raised([&] {
    // The first writes can still succeed, as the kernel buffers them before it learns that the
    // peer is gone. A later one fails, and it must raise an Error: an unhandled SIGPIPE would end
    // the whole test process.
    for (int i = 0; i < 1000; ++i) {
      std::vector<uint8_t> packet(1024, 1);
      client_->Write(packet);
    }
  });
  EXPECT_EQ(error.Kind(), ErrorKind::Io);
}

struct ObserveCase {
  int64_t difference;  // observed time − estimate
  bool corrects;
};

// A correction needs a difference strictly between −5000 and 0: −4999 moves the estimate back,
// while −5000, 0 and 1 leave it alone.
TEST_F(KelvoTransportTest, ObservedServerTimeCorrectsOnlyWhenSlightlyBehind) {
  const std::array<ObserveCase, 6> cases{{{-1, true}, {-4999, true}, {-5000, false}, {0, false}, {1, false},
                                          {-100, true}}};
  Connect();
  // Estimates just past the uint32 wrap, and in the middle of the range.
  for (const uint32_t base : {10u, 3'000'000'000u}) {
    for (const ObserveCase& row : cases) {
      SCOPED_TRACE(std::to_string(base) + " " + std::to_string(row.difference));
      // Sets the estimate anew for each row: with delta 0 and no earlier measurement it equals
      // base, whatever the row before did.
      peer_->SendHandshake(1, base, 0);
      client_->Expect(KelvoTransport::Handshake);
      client_->ReplyHandshake();
      peer_->ReadHandshakeReply();
      ASSERT_EQ(client_->ServerTime(), base);
      // Computed in 64 bits and then cut to 32, so it wraps as the server's counter does: 10 −
      // 4999 = −4989 becomes 4'294'962'307. The client must still see it as 4999 ms behind.
      const auto observed = static_cast<uint32_t>(static_cast<int64_t>(base) + row.difference);
      client_->ObserveServerTime(observed);
      EXPECT_EQ(client_->ServerTime(), row.corrects ? observed : base);
    }
  }
}

}  // namespace
}  // namespace Kelvox::Testing
