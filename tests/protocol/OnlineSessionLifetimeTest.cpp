#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/LocalGameServer.h"
#include "devserver/ServerPackets.h"
#include "platform/core/SecretBytes.h"
#include "protocol/support/FreedMemoryScan.h"
#include "protocol/support/OnlineSessionFixture.h"

namespace Kelvox::Testing {
namespace {

using DevServer::ClientPacket;
using DevServer::LocalGameServer;
using DevServer::ServerPackets;
using Network::OnlineSession;
using Network::WorldKind;

constexpr uint8_t ItemUse = 11;

class OnlineSessionLifetimeTest : public OnlineSessionFixture {};

TEST_F(OnlineSessionLifetimeTest, DestroyingASessionBlockedInAReadEndsItsTaskAndCloses) {
  std::unique_ptr<OnlineSession> session = Start();
  EnterWorld(*session);
  session->SetWorldReady();
  const int waiting = reads_.Count();
  ASSERT_TRUE(server_->SendHeld(Login, ServerPackets::Chat(ServerPackets::TalkChat, 4001, "pe jumătate"), 2));
  ASSERT_TRUE(reads_.AwaitWaitingRead(waiting, Patience));

  // The read waits on a manual clock that nothing moves: only the stop flag can end it.
  session.reset();
  EXPECT_TRUE(world_.WaitForSessionEnd(Login, Patience)) << "the server saw the connection close";
  ExpectCleanSessions();
}

TEST_F(OnlineSessionLifetimeTest, PasswordIsWipedOnceAuthenticated) {
  Platform::SecretBytes password = Platform::SecretBytes::FromText(Password);
  // Moving the secret keeps its buffer: this is the very memory the task authenticates with.
  const std::span<const uint8_t> held = password.Data();
  std::unique_ptr<OnlineSession> session = Start(std::move(password));
  Await(*session, SessionUpdateKind::Roster);
  EXPECT_TRUE(std::ranges::all_of(held, [](uint8_t byte) { return byte == 0; }));
  session.reset();
  ExpectCleanSessions();
}

// A storage password and a deletion code; the scans look for any six bytes of either in a row.
constexpr std::string_view StoragePassword = "Qz7vR2kLp9";
constexpr std::string_view DeletionCode = "8264913";
constexpr size_t ScannedRun = 6;

std::string StorageCommand() { return "/safebox_password " + std::string(StoragePassword); }

TEST_F(OnlineSessionLifetimeTest, TheWipingCheckFindsASecretFreedWithoutAWipe) {
  {
    const FreedMemoryScan scan(StoragePassword, ScannedRun);
    { const std::string line = StorageCommand(); }
    EXPECT_EQ(scan.Findings(), 1u) << "a heap text freed as it was";
  }
  {
    const FreedMemoryScan scan(DeletionCode, ScannedRun);
    {
      // A short text lives inside its slot; moving it out leaves all but its first byte there.
      std::vector<std::string> slots{std::string(DeletionCode)};
      const std::string taken = std::move(slots.front());
    }
    EXPECT_EQ(scan.Findings(), 1u) << "the moved-from slot";
  }
}

TEST_F(OnlineSessionLifetimeTest, ASecretOfferedAfterTheTaskEndedIsDroppedWiped) {
  auto shared = std::make_shared<OnlineSession::Shared>();
  shared->ended = true;
  OnlineSession session(shared);
  for (const std::string_view secret : {StoragePassword, DeletionCode}) {
    const FreedMemoryScan scan(secret, ScannedRun);
    session.Chat(0, StorageCommand());
    session.Whisper("Ionel", StorageCommand());
    session.DeleteCharacter(0, std::string(DeletionCode));
    EXPECT_EQ(shared->messages.Size() + shared->rosterActions.Size(), 0u);
    EXPECT_EQ(scan.Findings(), 0u) << secret;
  }
}

TEST_F(OnlineSessionLifetimeTest, SecretsStillQueuedWhenTheSessionIsDestroyedAreWiped) {
  for (const std::string_view secret : {StoragePassword, DeletionCode}) {
    const FreedMemoryScan scan(secret, ScannedRun);
    std::unique_ptr<OnlineSession> session = Start();
    EnterWorld(*session);
    // Not ready yet, and in the world: neither the line nor the deletion is ever served.
    session->Chat(0, StorageCommand());
    session->DeleteCharacter(0, std::string(DeletionCode));
    session.reset();
    EXPECT_EQ(scan.Findings(), 0u) << secret;
  }
  ExpectCleanSessions();
}

TEST_F(OnlineSessionLifetimeTest, ADeletionCodeTakenFromItsQueueLeavesNothingInTheQueue) {
  const FreedMemoryScan scan(DeletionCode, ScannedRun);
  std::unique_ptr<OnlineSession> session = Start();
  Await(*session, SessionUpdateKind::Roster);
  // The slot is empty: the task takes the code and refuses it without sending it anywhere.
  session->DeleteCharacter(4, std::string(DeletionCode));
  EXPECT_EQ(Await(*session, SessionUpdateKind::Roster).Message, "Introdu codul de ștergere din 7 cifre.");
  session.reset();
  EXPECT_EQ(scan.Findings(), 0u);
  ExpectCleanSessions();
}

TEST_F(OnlineSessionLifetimeTest, ReadinessMeantForTheMapBeforeAWarpOpensNothingOnTheNext) {
  std::unique_ptr<OnlineSession> session = Start();
  const SessionUpdate entered = EnterWorld(*session);
  // While the main thread still builds the first map, the server warps the player and the task enters again.
  const size_t mark = GamePackets().size();
  ASSERT_TRUE(server_->SendTo(Login, ServerPackets::Warp(entered.Position.X, entered.Position.Y,
                                                         LocalGameServer::WarpPort)));
  const ClientPacket reentry = AwaitPacket(10, mark);
  EXPECT_EQ(reentry.Port, LocalGameServer::WarpPort);
  session->SetWorldReady();
  session->UseItem(1);
  Settle();
  EXPECT_TRUE(std::ranges::none_of(GamePackets(), [](const ClientPacket& p) { return p.Header() == ItemUse; }));

  // Readiness given after taking the new entry opens sending on the new map.
  const SessionUpdate warp = Await(*session, SessionUpdateKind::World);
  EXPECT_EQ(warp.Event.Kind, WorldKind::Warp);
  Await(*session, SessionUpdateKind::Entered);
  Await(*session, SessionUpdateKind::InitialWorldApplied);
  session->SetWorldReady();
  session->UseItem(2);
  const ClientPacket used = AwaitPacket(ItemUse, mark);
  EXPECT_EQ(used.Port, LocalGameServer::WarpPort);
  EXPECT_EQ(used.Bytes, (std::vector<uint8_t>{ItemUse, 1, 2, 0}));
  session.reset();
  ExpectCleanSessions();
}

}  // namespace
}  // namespace Kelvox::Testing
