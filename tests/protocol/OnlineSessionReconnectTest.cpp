/*
 * Drives a live session against a local server with two game ports and checks on which port each
 * outgoing packet leaves when a character is selected, warped, sent back to the roster or deleted.
 * A test usually notes the current packet count, acts on the session, awaits the updates that mark
 * the end of the exchange, and then compares the (port, header) pairs sent since. Port choice
 * shows up as the presence or absence of a login packet before the selection. Each test destroys
 * its session before the final clean-sessions check.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/GameWorld.h"
#include "devserver/ServerPackets.h"
#include "protocol/KelvoChannel.h"
#include "protocol/KelvoLogin.h"
#include "protocol/support/OnlineSessionFixture.h"

namespace Kelvox::Testing {
namespace {

using DevServer::ClientPacket;
using DevServer::GameWorld;
using DevServer::LocalGameServer;
using DevServer::ServerPackets;
using Network::KelvoChannel;
using Network::KelvoLogin;
using Network::OnlineSession;
using Network::WorldKind;

// An entry to the world shows as 6, 241, 10 on one port; a 109 in front of them means a new
// connection had to log in first.
constexpr uint8_t GameLogin = 109;
constexpr uint8_t SelectHeader = 6;
constexpr uint8_t CreateHeader = 4;
constexpr uint8_t ItemUse = 11;

class OnlineSessionReconnectTest : public OnlineSessionFixture {
 protected:
  // The game packets after the first `after`, without the pongs of settling, as (port, header).
  std::vector<std::pair<int, uint8_t>> SentAfter(size_t after) const {
    // The caller takes `after` from GamePackets().size() before acting. With a mark of 12, packets
    // 0 to 11 are skipped; if nothing was sent since, the result is empty. Pongs are dropped
    // because Settle() causes them, and they would otherwise disturb exact comparisons.
    std::vector<std::pair<int, uint8_t>> sent;
    const std::vector<ClientPacket> all = GamePackets();
    for (size_t i = after; i < all.size(); ++i) {
      if (all[i].Header() != PongHeader) sent.emplace_back(all[i].Port, all[i].Header());
    }
    return sent;
  }

  // Sends a chat command once the world is ready for it.
  void Command(OnlineSession& session, const std::string& text) {
    // Readiness must come first: a chat line queued while the world is not ready is dropped, not
    // delayed, so the command would never reach the server.
    session.SetWorldReady();
    session.Chat(0, text);
  }

  // Leaves the world for the roster and takes the CharacterSelect update.
  SessionUpdate BackToRoster(OnlineSession& session) {
    // The session must be in the world here. The command travels as an ordinary chat packet, which
    // is why the expected lists hold a header 3 on the port being left.
    Command(session, "/phase_select");
    return Await(session, SessionUpdateKind::CharacterSelect);
  }

  // Needs a session that is at the roster, since a selection made in the world is ignored. Await
  // passes over updates of other kinds, so Entered has to be awaited before InitialWorldApplied,
  // which arrives after it. Waiting for the second one also means the entry is complete when the
  // caller reads the sent packets or gives a command.
  SessionUpdate Enter(OnlineSession& session, uint8_t slot) {
    session.Select(slot);
    const SessionUpdate entered = Await(session, SessionUpdateKind::Entered);
    Await(session, SessionUpdateKind::InitialWorldApplied);
    return entered;
  }
};

TEST_F(OnlineSessionReconnectTest, SelectingASlotThatPlaysOnAnotherPortReconnectsThereFirst) {
  {
    // A character made on the second game port keeps it as its port in the roster.
    const KelvoLogin::LoginReply ticket = KelvoLogin::Authenticate(
        address_.Ip(), LocalGameServer::AuthPort, Login, Platform::SecretBytes::FromText(Password), Settings().environment);
    // The channel is opened directly on the second port, without a session, because the port a
    // character is created on is the one its roster entry carries.
    KelvoChannel channel(address_.Ip(), LocalGameServer::WarpPort, Login, ticket, Settings().environment);
    channel.SetEmpire(2);
    channel.CreateCharacter(0, "Faraway", 1);
    channel.Dispose();
    // The setup connection uses the same login as the session below, so its end is awaited before
    // that session starts.
    ASSERT_TRUE(world_.WaitForSessionEnd(Login, Patience));
  }
  // Marked after the setup and before Start(), so the list below leaves out the setup's packets
  // but includes the session's own first login.
  const size_t before = GamePackets().size();
  std::unique_ptr<OnlineSession> session = Start();
  const SessionUpdate roster = Await(*session, SessionUpdateKind::Roster);
  ASSERT_EQ(roster.Characters->size(), 1u);
  EXPECT_EQ(roster.Characters->front().Port, LocalGameServer::WarpPort);

  const SessionUpdate entered = Enter(*session, 0);
  EXPECT_EQ(entered.Position.Name, "Faraway");
  // The roster is fetched over the first port. Selecting then logs in on the second port, and the
  // selection itself goes out only there, never on the first.
  const std::vector<std::pair<int, uint8_t>> expected{{LocalGameServer::GamePort, GameLogin},
                                                      {LocalGameServer::WarpPort, GameLogin},
                                                      {LocalGameServer::WarpPort, SelectHeader},
                                                      {LocalGameServer::WarpPort, 241},
                                                      {LocalGameServer::WarpPort, 10}};
  EXPECT_EQ(SentAfter(before), expected);
  session.reset();
  ExpectCleanSessions();
}

TEST_F(OnlineSessionReconnectTest, WarpReconnectsToItsPortAndPhaseThreeRemembersIt) {
  std::unique_ptr<OnlineSession> session = Start();
  EnterWorld(*session);
  size_t mark = GamePackets().size();
  // The server answers this chat command with a warp that names the other port.
  Command(*session, "/warp");
  const SessionUpdate warp = Await(*session, SessionUpdateKind::World);
  EXPECT_EQ(warp.Event.Kind, WorldKind::Warp);
  EXPECT_EQ(warp.Event.Value, LocalGameServer::WarpPort);
  const SessionUpdate again = Await(*session, SessionUpdateKind::Entered);
  EXPECT_EQ(again.Position.Name, "Wanderer");
  Await(*session, SessionUpdateKind::InitialWorldApplied);
  // The chat command is the last packet on the old port. The session then logs in and selects the
  // character again by itself; the test makes no Select call for it.
  const std::vector<std::pair<int, uint8_t>> reentry{{LocalGameServer::GamePort, 3},
                                                     {LocalGameServer::WarpPort, GameLogin},
                                                     {LocalGameServer::WarpPort, SelectHeader},
                                                     {LocalGameServer::WarpPort, 241},
                                                     {LocalGameServer::WarpPort, 10}};
  EXPECT_EQ(SentAfter(mark), reentry);

  // The warp ended the earlier readiness, so it is given again before the item is used.
  session->SetWorldReady();
  session->UseItem(2);
  EXPECT_EQ(AwaitPacket(ItemUse, mark).Port, LocalGameServer::WarpPort);

  const SessionUpdate back = BackToRoster(*session);
  ASSERT_TRUE(back.Characters);
  EXPECT_EQ(back.Characters->size(), 1u);
  EXPECT_EQ(back.Empire, 1);
  EXPECT_EQ(back.Characters->front().Port, LocalGameServer::GamePort) << "the roster still names the first port";
  // Looks through the updates taken so far, which by now include the CharacterSelect update that
  // BackToRoster awaited.
  EXPECT_TRUE(std::ranges::none_of(taken_, [](const SessionUpdate& update) {
    return update.Kind == SessionUpdateKind::World && update.Event.Kind == WorldKind::CharacterSelect;
  })) << "phase 3 is not forwarded as a world event";

  // Marked again after the phase command, so that only the second entry is compared.
  mark = GamePackets().size();
  Enter(*session, 0);
  // The roster names the first port but the slot last played on the second, where the connection
  // is still open. Going by the roster would put a login on the first port at the head of this
  // list.
  const std::vector<std::pair<int, uint8_t>> remembered{{LocalGameServer::WarpPort, SelectHeader},
                                                        {LocalGameServer::WarpPort, 241},
                                                        {LocalGameServer::WarpPort, 10}};
  EXPECT_EQ(SentAfter(mark), remembered) << "the slot's last port is used, without a new login";
  session.reset();
  ExpectCleanSessions();
}

TEST_F(OnlineSessionReconnectTest, TheWarpPortsOwnEntryScriptPutsTheCharacterOnAnotherMapAndBackAgain) {
  // Only the map and the place differ from the default script, so a changed position or map name
  // after the warp can come only from this port's entry.
  DevServer::EntryScript second = DevServer::EntryScript::Default();
  second.MapIndex = 2;
  second.MapName = "second_map";
  second.Place = DevServer::EntryScript::Point{57600, 6400};
  world_.SetEntry(LocalGameServer::WarpPort, second);
  std::unique_ptr<OnlineSession> session = Start();
  const SessionUpdate first = EnterWorld(*session);
  EXPECT_EQ(first.Position.MapName, "kelvox_map_a1");

  Command(*session, "/warp");
  const SessionUpdate warp = Await(*session, SessionUpdateKind::World);
  ASSERT_EQ(warp.Event.Kind, WorldKind::Warp);
  EXPECT_EQ(std::make_pair(warp.Event.X, warp.Event.Y), std::make_pair(57600, 6400)) << "where the next port enters";
  const SessionUpdate there = Await(*session, SessionUpdateKind::Entered);
  Await(*session, SessionUpdateKind::InitialWorldApplied);
  // The character keeps its vid across the change of port, although it enters through a new login.
  EXPECT_EQ(there.Position.Vid, first.Position.Vid);
  EXPECT_EQ(there.Position.MapIndex, 2);
  EXPECT_EQ(there.Position.MapName, "second_map");
  EXPECT_EQ(std::make_pair(there.Position.X, there.Position.Y), std::make_pair(57600, 6400));

  // Back on the first port the character stands where the roster keeps it, on the first map.
  Command(*session, "/warp");
  // The same command issued on the second port leads back to the first. Its World update is not
  // checked here; Await passes over it on the way to Entered.
  const SessionUpdate back = Await(*session, SessionUpdateKind::Entered);
  Await(*session, SessionUpdateKind::InitialWorldApplied);
  EXPECT_EQ(back.Position.MapName, "kelvox_map_a1");
  EXPECT_EQ(std::make_pair(back.Position.X, back.Position.Y), std::make_pair(first.Position.X, first.Position.Y));
  const std::vector<ClientPacket> logins = server_->Record().Of(DevServer::Service::Game, GameLogin);
  // One login per connection: the first from Start(), then one for each warp, so indexes 1 and 2
  // are the way there and the way back.
  ASSERT_EQ(logins.size(), 3u);
  EXPECT_EQ(logins[1].Port, LocalGameServer::WarpPort);
  EXPECT_EQ(logins[2].Port, LocalGameServer::GamePort);
  session.reset();
  ExpectCleanSessions();
}

TEST_F(OnlineSessionReconnectTest, WarpToPortZeroStaysAndSendsNothingUntilReadyAgain) {
  std::unique_ptr<OnlineSession> session = Start();
  const SessionUpdate entered = EnterWorld(*session);
  session->SetWorldReady();
  const size_t mark = GamePackets().size();
  // Sent directly instead of through the chat command, so that the test can choose port 0 and keep
  // the character's position.
  ASSERT_TRUE(server_->SendTo(Login, ServerPackets::Warp(entered.Position.X, entered.Position.Y, 0)));
  const SessionUpdate warp = Await(*session, SessionUpdateKind::World);
  ASSERT_EQ(warp.Event.Kind, WorldKind::Warp);
  EXPECT_EQ(warp.Event.Value, 0);

  // Even without a reconnection the warp withdraws readiness, so this item use is dropped.
  // Settling first gives the task time to send it, which makes the empty list meaningful.
  session->UseItem(1);
  Settle();
  EXPECT_EQ(SentAfter(mark), (std::vector<std::pair<int, uint8_t>>{})) << "no reconnection and no command";

  session->SetWorldReady();
  session->UseItem(2);
  // The last two bytes are the cell, low byte first: 2, 0 is cell 2. Had the earlier use been kept
  // back, the first match would carry 1, 0.
  EXPECT_EQ(AwaitPacket(ItemUse, mark).Bytes, (std::vector<uint8_t>{ItemUse, 1, 2, 0}));
  Settle();
  EXPECT_EQ(SentAfter(mark), (std::vector<std::pair<int, uint8_t>>{{LocalGameServer::GamePort, ItemUse}}));
  session.reset();
  ExpectCleanSessions();
}

TEST_F(OnlineSessionReconnectTest, SelectInTheWorldIsIgnoredAndNotKeptForLater) {
  std::unique_ptr<OnlineSession> session = Start();
  EnterWorld(*session);
  const size_t mark = GamePackets().size();
  session->Select(0);
  // Lets the task meet the selection while still in the world. The second settling, at the roster,
  // would expose a kept selection as a header 6 after the 3.
  Settle();
  BackToRoster(*session);
  Settle();
  EXPECT_EQ(SentAfter(mark), (std::vector<std::pair<int, uint8_t>>{{LocalGameServer::GamePort, 3}}))
      << "nothing but the phase command";
  session.reset();
  ExpectCleanSessions();
}

TEST_F(OnlineSessionReconnectTest, RosterActionInTheWorldWaitsForTheRoster) {
  std::unique_ptr<OnlineSession> session = Start();
  EnterWorld(*session);
  const size_t mark = GamePackets().size();
  // Unlike a selection, a roster action stays queued while the character plays. Slot 1 is used
  // because slot 0 is already taken.
  session->CreateCharacter(1, "Second", 1);
  Settle();
  EXPECT_EQ(SentAfter(mark), (std::vector<std::pair<int, uint8_t>>{}));

  BackToRoster(*session);
  const SessionUpdate created = Await(*session, SessionUpdateKind::Roster);
  EXPECT_EQ(created.Message, "Personajul a fost creat.");
  EXPECT_EQ(created.Characters->size(), 2u);
  // The order proves the wait: the creation follows the phase command, on the same connection.
  const std::vector<std::pair<int, uint8_t>> expected{{LocalGameServer::GamePort, 3},
                                                      {LocalGameServer::GamePort, CreateHeader}};
  EXPECT_EQ(SentAfter(mark), expected);
  session.reset();
  ExpectCleanSessions();
}

TEST_F(OnlineSessionReconnectTest, DeletingACharacterForgetsThePortItsSlotLastPlayedOn) {
  std::unique_ptr<OnlineSession> session = Start();
  Await(*session, SessionUpdateKind::Roster);
  session->ChooseEmpire(1);
  session->CreateCharacter(0, "First", 0);
  session->CreateCharacter(1, "Second", 1);
  // One roster update each for the empire and the two creations. Taking all three keeps the later
  // Await calls from reading an old reply instead of the one for the deletion.
  for (int roster = 0; roster < 3; ++roster) Await(*session, SessionUpdateKind::Roster);
  // Slot 0 last played on the second port, and slot 1 brings the session back to the first.
  Enter(*session, 0);
  Command(*session, "/warp");
  Await(*session, SessionUpdateKind::InitialWorldApplied);
  BackToRoster(*session);
  Enter(*session, 1);
  BackToRoster(*session);

  session->DeleteCharacter(0, std::string(GameWorld::DeleteCode));
  EXPECT_EQ(Await(*session, SessionUpdateKind::Roster).Message, "Personajul a fost șters.");
  // Reuses slot 0, so a port still remembered for that slot would be applied to the new character.
  session->CreateCharacter(0, "Third", 2);
  EXPECT_EQ(Await(*session, SessionUpdateKind::Roster).Message, "Personajul a fost creat.");
  const size_t mark = GamePackets().size();
  const SessionUpdate entered = Enter(*session, 0);
  EXPECT_EQ(entered.Position.Name, "Third");
  // Slot 1 left the connection on the first port, where the new character was also created, so no
  // login is needed. A remembered second port would show as a 109 there before the selection.
  const std::vector<std::pair<int, uint8_t>> expected{{LocalGameServer::GamePort, SelectHeader},
                                                      {LocalGameServer::GamePort, 241},
                                                      {LocalGameServer::GamePort, 10}};
  EXPECT_EQ(SentAfter(mark), expected) << "the new character's own port, not the deleted one's";
  session.reset();
  ExpectCleanSessions();
}

}  // namespace
}  // namespace Kelvox::Testing
