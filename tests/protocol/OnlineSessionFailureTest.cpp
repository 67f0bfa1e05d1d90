/*
 * Drives the online session into its failures and stops, and checks what it leaves behind. A
 * failure must appear as exactly one Failed update with the expected message, while a stop must
 * leave no update. Most tests run the task through TaskRun: Await takes updates up to a wanted
 * kind, and Finish returns those left when the task has ended. Time comes from the fixture's clock
 * and waiting reads are counted in reads_, so that a test moves on only once the task is known to
 * be blocked.
 */
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "devserver/LoopbackAddress.h"
#include "devserver/ServerPackets.h"
#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "protocol/support/OnlineSessionFixture.h"

namespace Kelvox::Testing {
namespace {

using DevServer::ClientPacket;
using DevServer::LocalGameServer;
using DevServer::Service;
using DevServer::ServerPackets;
using Network::OnlineSession;
using Network::OnlineSessionTask;
using Platform::Error;
using Platform::ErrorKind;
using Platform::SecretBytes;

// First byte of the game login packet, by which the server's record is searched.
constexpr uint8_t GameLogin = 109;

class OnlineSessionFailureTest : public OnlineSessionFixture {
 protected:
  // The server's entry script is fixed at construction, so a derived fixture has to hand its own
  // in here; plain tests get the default.
  explicit OnlineSessionFailureTest(DevServer::EntryScript entry = DevServer::EntryScript::Default())
      : OnlineSessionFixture(std::move(entry)) {}

  std::unique_ptr<TaskRun> Run(const std::string& password = Password) {
    return std::make_unique<TaskRun>(Settings(), SecretBytes::FromText(password));
  }

  std::vector<ClientPacket> GameLogins() const { return server_->Record().Of(Service::Game, GameLogin); }

  // The one update a failed task leaves, with nothing before it but what the test took.
  static void ExpectOneFailure(const std::vector<SessionUpdate>& left, const std::string& message) {
    // ASSERT leaves only this helper, which keeps left[0] from being read on an empty list; the
    // calling test carries on.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Kind, SessionUpdateKind::Failed);
    EXPECT_EQ(left[0].Message, message);
  }
};

TEST_F(OnlineSessionFailureTest, WrongPasswordFailsOnceWithTheStatusAndNoRoster) {
  const std::unique_ptr<TaskRun> run = Run("not-the-password");
  ExpectOneFailure(run->Finish(), "WRONGPWD");
  ExpectWiped(run->Task().Ticket());
  // The password is refused by the authentication server, so the game server must not have been
  // asked at all.
  EXPECT_TRUE(GameLogins().empty());
  ExpectCleanSessions();
}

TEST_F(OnlineSessionFailureTest, RetriesAlreadyEightTimesAtLeast180MsApartOnTheClock) {
  // Eight refusals use up all the retries, and the login after them, the ninth, is let in.
  world_.RefuseNextGameLogins(8);
  const std::unique_ptr<TaskRun> run = Run();
  const SessionUpdate roster = run->Await(SessionUpdateKind::Roster);
  EXPECT_TRUE(roster.Characters && roster.Characters->empty()) << "the ninth login went through";
  const std::vector<ClientPacket> logins = GameLogins();
  ASSERT_EQ(logins.size(), 9u);
  // Nine logins have eight gaps between them, and each gap must be at least the retry delay.
  for (size_t i = 1; i < logins.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(logins[i].At - logins[i - 1].At, OnlineSessionTask::AlreadyRetryDelay);
  }
  // Only the roster was taken, so the refusals on the way were not reported to the user of the
  // session.
  EXPECT_EQ(run->Taken().size(), 1u) << "no failure on the way";

  run->Shared().Stop();
  EXPECT_TRUE(run->Finish().empty());
  ExpectWiped(run->Task().Ticket());
  EXPECT_TRUE(world_.WaitForSessionEnd(Login, Patience)) << "the channel was closed";
  ExpectCleanSessions();
}

TEST_F(OnlineSessionFailureTest, NinthAlreadyEndsTheSession) {
  // One refusal more than there are retries: the first login and eight repeats all fail, and the
  // last status becomes the message.
  world_.RefuseNextGameLogins(9);
  const std::unique_ptr<TaskRun> run = Run();
  ExpectOneFailure(run->Finish(), "ALREADY");
  EXPECT_EQ(GameLogins().size(), 9u);
  ExpectWiped(run->Task().Ticket());
  ExpectCleanSessions();
}

TEST_F(OnlineSessionFailureTest, ARefusalWithAnotherStatusFailsAtOnceWithThatStatus) {
  // "ALREADYXY" begins like the retried status but must not match it, so the comparison has to
  // cover the whole text.
  for (const char* status : {"VERSION", "NOID", "WRONGPWD", "ALREADYXY"}) {
    SCOPED_TRACE(status);
    // The server's record grows across the loop, so each status is measured against the count
    // before it.
    const size_t before = GameLogins().size();
    world_.RefuseNextGameLogins(1, status);
    const std::unique_ptr<TaskRun> run = Run();
    ExpectOneFailure(run->Finish(), status);
    EXPECT_EQ(GameLogins().size(), before + 1) << "only \"ALREADY\" is retried";
    ExpectWiped(run->Task().Ticket());
  }
  ExpectCleanSessions();
}

TEST_F(OnlineSessionFailureTest, ARefusalStatusMustFitTheStatusField) {
  // Nine characters were accepted in the test above; ten are too many, and an empty status is
  // refused too.
  for (const char* status : {"", "ALREADYXYZ"}) {
    EXPECT_THROW(world_.RefuseNextGameLogins(1, status), std::invalid_argument) << "'" << status << "'";
  }
  // Had one of the refused calls stored something, this login would fail instead of reaching the
  // roster.
  const std::unique_ptr<TaskRun> run = Run();
  EXPECT_EQ(run->Await(SessionUpdateKind::Roster).Kind, SessionUpdateKind::Roster) << "no refusal was stored";
  run->Shared().Stop();
  EXPECT_TRUE(run->Finish().empty());
  EXPECT_TRUE(world_.WaitForSessionEnd(Login, Patience));
  ExpectCleanSessions();
}

TEST_F(OnlineSessionFailureTest, ServerClosingMidSessionFailsOnceWithTheInnermostMessage) {
  const std::unique_ptr<TaskRun> run = Run();
  EnterWorld(*run);
  ASSERT_TRUE(server_->HangUp(Login));
  ExpectOneFailure(run->Finish(), "Kelvox closed the TCP connection.");
  ExpectWiped(run->Task().Ticket());
  EXPECT_TRUE(world_.WaitForSessionEnd(Login, Patience));
  ExpectCleanSessions();
}

TEST_F(OnlineSessionFailureTest, APacketMustBeWholeWithinTheReadTimeOutCountedFromItsFirstByte) {
  const std::unique_ptr<OnlineSession> session = Start();
  EnterWorld(*session);
  session->SetWorldReady();
  Settle();
  // Packets sent during the entry are left out of the check at the end.
  const size_t before = GamePackets().size();
  const std::vector<uint8_t> line = ServerPackets::Chat(ServerPackets::TalkChat, 4001, "încet, foarte încet");
  // The header goes out at once, then one more byte after each second of the clock, each read by the task.
  const auto startTrickle = [&](int seconds) {
    // The count is read before each send, so the wait below proves that the task has consumed the
    // byte and is reading again. Only then may the clock move; otherwise the time could pass
    // before the byte it is counted from.
    int waits = reads_.Count();
    ASSERT_TRUE(server_->SendHeld(Login, line, 1));
    ASSERT_TRUE(reads_.AwaitWaitingRead(waits, Patience));
    for (int second = 0; second < seconds; ++second) {
      clock_.Advance(std::chrono::seconds(1));
      waits = reads_.Count();
      ASSERT_TRUE(server_->SendMoreHeld(Login, 1));
      ASSERT_TRUE(reads_.AwaitWaitingRead(waits, Patience));
    }
  };

  // Whole just within the limit: read as any other packet, and the next one has a limit of its own.
  for (int packet = 0; packet < 2; ++packet) {
    // 4 s and 999 ms make 4.999 s, just under the limit of 5 s. Two such packets last almost 10 s
    // together, so the second passes only if its limit starts afresh.
    startTrickle(4);
    clock_.Advance(std::chrono::milliseconds(999));
    ASSERT_TRUE(server_->ReleaseHeld(Login));
    EXPECT_EQ(Await(*session, SessionUpdateKind::World).Event.Text, "încet, foarte încet");
  }

  // Still not whole 5 s after its first byte, however steadily its bytes came.
  startTrickle(4);
  // Queued while the packet is incomplete; it would go out with header 11, which is counted below.
  session->UseItem(7);
  // Completes the 5 s since the first byte, although the latest byte is only one second old.
  clock_.Advance(std::chrono::seconds(1));
  EXPECT_EQ(Await(*session, SessionUpdateKind::Failed).Message, "Reading from the connection timed out.");
  EXPECT_TRUE(world_.WaitForSessionEnd(Login, Patience));
  std::vector<ClientPacket> sent = GamePackets();
  sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
  EXPECT_EQ(std::ranges::count(HeadersOf(sent), uint8_t{11}), 0) << "nothing queued went out meanwhile";
}

// Guild packets of 64,000 bytes around the selection and the entry, half before the main character and half
// before the game phase: what the entry holds is counted over both.
struct EntryFlood {
  size_t packets = 0;
  // Whether an entry with this many packets is expected to succeed.
  bool entered = false;
};

DevServer::EntryScript GuildFlood(size_t packets) {
  constexpr size_t Body = 64'000;
  // The length field holds 64,003, the body plus header and length, which still fits 16 bits. The
  // 40 is the first body byte, and the resize fills the other 63,999.
  std::vector<uint8_t> guild = Platform::ByteWriter().U8(75).U16(static_cast<uint16_t>(Body + 3)).U8(40).Take();
  guild.resize(3 + Body, 0x5A);
  DevServer::EntryScript script = DevServer::EntryScript::Default();
  for (size_t i = 0; i < packets; ++i) (i % 2 == 0 ? script.BeforeMain : script.BeforePlaying).push_back(guild);
  return script;
}

class EntryFloodTest : public OnlineSessionFailureTest, public ::testing::WithParamInterface<EntryFlood> {
 protected:
  // GetParam() can already be used in a fixture's constructor, and it has to be, since the script
  // is needed before the server starts.
  EntryFloodTest() : OnlineSessionFailureTest(GuildFlood(GetParam().packets)) {}
};

TEST_P(EntryFloodTest, TheEventsAnEntryHoldsAreCappedAtEightMebibytes) {
  TaskRun run(Settings(), SecretBytes::FromText(Password));
  run.Await(SessionUpdateKind::Roster);
  // Each roster action is answered with a new roster, which is awaited before the next step so
  // that the actions cannot overtake each other.
  run.Shared().rosterActions.Enqueue({.Action = 90, .Slot = 1});
  run.Await(SessionUpdateKind::Roster);
  run.Shared().rosterActions.Enqueue({.Action = 4, .Slot = 0, .Text = SecretBytes::FromText("Wanderer")});
  run.Await(SessionUpdateKind::Roster);
  run.Shared().selection.exchange(0);
  if (GetParam().entered) {
    run.Await(SessionUpdateKind::InitialWorldApplied);
    // Below the cap nothing may be dropped: each guild packet sent has to arrive as an event of
    // its own.
    const auto payloads = std::ranges::count_if(run.Taken(), [](const SessionUpdate& update) {
      return update.Event.Kind == Network::WorldKind::GuildPayload;
    });
    EXPECT_EQ(static_cast<size_t>(payloads), GetParam().packets);
    return;
  }
  ExpectOneFailure(run.Finish(), "The world entry is too large.");
  // The entry fails as a whole, with no Entered update before the failure.
  EXPECT_TRUE(std::ranges::none_of(run.Taken(), [](const SessionUpdate& u) { return u.Kind == SessionUpdateKind::Entered; }));
}

// 120 bodies of 64,000 bytes are 7,680,000, below the 8,388,608 of eight mebibytes; 140 are
// 8,960,000, above it. Half of 140 is only 4,480,000, so the second case fails just because both
// halves are added up.
INSTANTIATE_TEST_SUITE_P(Sizes, EntryFloodTest,
                         ::testing::Values(EntryFlood{.packets = 120, .entered = true},
                                           EntryFlood{.packets = 140, .entered = false}));

TEST_F(OnlineSessionFailureTest, StopThenAFailureQueuesNothing) {
  const std::unique_ptr<TaskRun> run = Run();
  EnterWorld(*run);
  // The task waits inside a read when it is stopped and the server then drops the connection.
  const int waiting = reads_.Count();
  ASSERT_TRUE(server_->SendHeld(Login, ServerPackets::Chat(ServerPackets::TalkChat, 4001, "rămas"), 1));
  ASSERT_TRUE(reads_.AwaitWaitingRead(waiting, Patience));
  // The stop has to come before the hang-up: the read then breaks in a task that is already
  // stopped, and its error must not be queued.
  run->Shared().Stop();
  server_->HangUp(Login);
  EXPECT_TRUE(run->Finish().empty());
  ExpectWiped(run->Task().Ticket());
  EXPECT_TRUE(world_.WaitForSessionEnd(Login, Patience));
  ExpectCleanSessions();
}

TEST_F(OnlineSessionFailureTest, StopDuringAuthenticationQueuesNothingAndCloses) {
  // An authentication server of its own that takes the connection and says nothing.
  const DevServer::LoopbackAddress silentAddress = DevServer::LoopbackAddress::Claim();
  // Same port as the regular authentication server but another address, so changing the host in
  // the settings is enough to reach it.
  DevServer::DevServer silent(silentAddress.Ip(), LocalGameServer::AuthPort);
  OnlineSessionTask::Settings settings = Settings();
  settings.host = silentAddress.Ip();
  const int waiting = reads_.Count();
  TaskRun run(settings, SecretBytes::FromText(Password));
  const std::unique_ptr<DevServer::DevConnection> peer = silent.Accept();
  // Ensures that the stop meets a task blocked on the silent server, not one still connecting.
  ASSERT_TRUE(reads_.AwaitWaitingRead(waiting, Patience));

  run.Shared().Stop();
  EXPECT_TRUE(run.Finish().empty());
  ExpectWiped(run.Task().Ticket());
  EXPECT_TRUE(peer->WaitForClose());
}

TEST_F(OnlineSessionFailureTest, GamePortOutsideTheRangeIsRefusedBeforeConnecting) {
  // The task is never run; OpenGame is called directly, and the port check comes first.
  OnlineSessionTask task(std::make_shared<OnlineSession::Shared>(), Settings());
  // 0 and 65536 are the direct neighbours of the valid range 1 to 65535, and -1 covers negative
  // numbers.
  for (const int32_t port : {0, -1, 65536}) {
    SCOPED_TRACE(port);
    try {
      task.OpenGame(port);
      ADD_FAILURE() << "the port was taken";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::InvalidOperation);
      EXPECT_STREQ(error.what(), "Port de hartă invalid.");
    }
  }
  EXPECT_TRUE(GameLogins().empty());
}

}  // namespace
}  // namespace Kelvox::Testing
