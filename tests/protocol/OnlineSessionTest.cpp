#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/ServerPackets.h"
#include "platform/core/ByteWriter.h"
#include "protocol/support/OnlineSessionFixture.h"

namespace Kelvox::Testing {
namespace {

using DevServer::ClientPacket;
using DevServer::EntryScript;
using DevServer::ServerPackets;
using Network::OnlineSession;
using Network::WorldKind;
using Platform::ByteWriter;

std::vector<uint8_t> Remove(uint32_t vid) { return ByteWriter().U8(2).U32(vid).Take(); }

// An entry with one packet at each place the server can put one, so that their order shows.
EntryScript OrderedEntry() {
  EntryScript script;
  script.BeforeMain = {Remove(77)};
  script.BeforePlaying = {Remove(78)};
  script.AfterMainActor = {ServerPackets::Chat(ServerPackets::TalkChat, 4001, "după intrare")};
  script.MapIndex = 3;
  script.MapName = "kelvox_munte";
  return script;
}

class OnlineSessionTest : public OnlineSessionFixture {
 protected:
  OnlineSessionTest() : OnlineSessionFixture(OrderedEntry()) {}

  std::vector<SessionUpdate> TakenOf(SessionUpdateKind kind) const {
    std::vector<SessionUpdate> chosen;
    std::ranges::copy_if(taken_, std::back_inserter(chosen), [kind](const SessionUpdate& u) { return u.Kind == kind; });
    return chosen;
  }
};

TEST_F(OnlineSessionTest, HandsOutTheRosterEntryAndTheEntryEventsInArrivalOrder) {
  std::unique_ptr<OnlineSession> session = Start();
  const SessionUpdate first = Await(*session, SessionUpdateKind::Roster);
  EXPECT_EQ(first.Empire, 0);
  ASSERT_TRUE(first.Characters);
  EXPECT_TRUE(first.Characters->empty());
  EXPECT_EQ(first.Message, "");

  session->ChooseEmpire(1);
  const SessionUpdate empire = Await(*session, SessionUpdateKind::Roster);
  EXPECT_EQ(empire.Empire, 1);
  EXPECT_EQ(empire.Message, "Imperiul a fost salvat.");
  session->CreateCharacter(0, "Wanderer", 2);
  const SessionUpdate created = Await(*session, SessionUpdateKind::Roster);
  EXPECT_EQ(created.Message, "Personajul a fost creat.");
  ASSERT_EQ(created.Characters->size(), 1u);
  const Network::Character wanderer = created.Characters->front();
  EXPECT_EQ(wanderer.Name, "Wanderer");
  EXPECT_EQ(wanderer.Port, OnlineSession::A1Port);

  taken_.clear();
  session->Select(0);
  Await(*session, SessionUpdateKind::InitialWorldApplied);
  ASSERT_EQ(taken_.size(), 6u);
  const SessionUpdate& entered = taken_[0];
  ASSERT_EQ(entered.Kind, SessionUpdateKind::Entered);
  EXPECT_NE(entered.Position.Vid, 0u);
  EXPECT_EQ(entered.Position.Name, "Wanderer");
  EXPECT_EQ(entered.Position.Race, 2);
  EXPECT_EQ(entered.Position.MapIndex, 3);
  EXPECT_EQ(entered.Position.MapName, "kelvox_munte");
  EXPECT_EQ(entered.Position.X, wanderer.X);
  EXPECT_EQ(entered.Position.Y, wanderer.Y);
  // Before the main character, before the main actor, the main actor, after it; phase 5 and the map line
  // are no events.
  const std::vector<std::pair<WorldKind, uint32_t>> expected{
      {WorldKind::Remove, 77}, {WorldKind::Remove, 78}, {WorldKind::Add, entered.Position.Vid}, {WorldKind::Chat, 4001}};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(taken_[i + 1].Kind, SessionUpdateKind::World);
    EXPECT_EQ(taken_[i + 1].Event.Kind, expected[i].first);
    EXPECT_EQ(taken_[i + 1].Event.Vid, expected[i].second);
  }
  EXPECT_EQ(taken_[4].Event.Text, "după intrare");
  EXPECT_EQ(taken_[5].Kind, SessionUpdateKind::InitialWorldApplied);
  session.reset();
  ExpectCleanSessions();
}

TEST_F(OnlineSessionTest, NeverSendsWhatWasQueuedBeforeReadiness) {
  std::unique_ptr<OnlineSession> session = Start();
  EnterWorld(*session);
  const size_t entered = GamePackets().size();
  session->Chat(0, "prea devreme");
  session->SendPosition(1, 2, 3, true);
  session->UseItem(9);
  session->Guild(7, 0, 0, "");
  Settle();
  EXPECT_EQ(GamePackets().size(), entered + 2) << "nothing but the settling's two pongs";

  session->SetWorldReady();
  session->UseItem(7);
  const ClientPacket used = AwaitPacket(11, entered);
  EXPECT_EQ(used.Bytes, (std::vector<uint8_t>{11, 1, 7, 0}));
  Settle();
  std::vector<uint8_t> headers = HeadersOf(GamePackets());
  headers.erase(headers.begin(), headers.begin() + static_cast<std::ptrdiff_t>(entered));
  std::erase(headers, PongHeader);
  EXPECT_EQ(headers, std::vector<uint8_t>{11}) << "the chat, the move and the guild command were dropped";
  session.reset();
  ExpectCleanSessions();
}

TEST_F(OnlineSessionTest, ACommandNeverGoesOutBeforeTheMovementGivenBeforeIt) {
  std::unique_ptr<OnlineSession> session = Start();
  EnterWorld(*session);
  session->SetWorldReady();
  Settle();
  const size_t before = GamePackets().size();

  // The task has taken the first movement and sits inside its write when the second movement and the attack
  // are given: the attack must wait for the second.
  reads_.HoldNextWrite();
  session->SendPosition(100, 200, 9, true);
  ASSERT_TRUE(reads_.AwaitHeldWrite(Patience));
  session->SendPosition(300, 400, 18, true);
  session->Interact(2, 4002);
  reads_.ReleaseWrite();
  AwaitPacket(2, before);
  Settle();

  std::vector<ClientPacket> sent = GamePackets();
  sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
  std::erase_if(sent, [](const ClientPacket& packet) { return packet.Header() == PongHeader; });
  ASSERT_EQ(HeadersOf(sent), (std::vector<uint8_t>{7, 7, 2}));
  EXPECT_EQ(std::vector<uint8_t>(sent[1].Bytes.begin() + 4, sent[1].Bytes.begin() + 12),
            ByteWriter().I32(300).I32(400).Take());
  session.reset();
  ExpectCleanSessions();
}

std::vector<uint8_t> ChatPacket(uint8_t type, std::string_view text) {
  return ByteWriter().U8(3).U16(static_cast<uint16_t>(text.size() + 5)).U8(type).Text(text).U8(0).Take();
}

// The whole packets one pass sends for the commands QueueEveryKind queues, laid out as the wire wants them.
std::vector<std::vector<uint8_t>> EveryKindOnTheWire() {
  std::vector<std::vector<uint8_t>> packets;
  const auto add = [&packets](ByteWriter& writer) { packets.push_back(writer.Take()); };
  ByteWriter w;
  // actions, in the order they were queued
  add(w.U8(11).U8(1).U16(7));
  add(w.U8(13).U8(1).U16(3).U8(1).U16(9).U8(2));
  add(w.U8(20).U8(1).U16(4).Zeros(4).U8(5));
  add(w.U8(60).U8(1).U16(5).U8(1).U16(6));
  add(w.U8(83).U32(4001).U8(1).U16(8).U8(1));
  add(w.U8(96).U8(10).U8(255));
  add(w.U8(70).U8(2).U8(1).U16(12));
  add(w.U8(77).U8(3).U16(1).U8(3).U16(4).U8(0));
  add(w.U8(16).U8(2).U8(2).U8(5));
  add(w.U8(17).U8(2));
  add(w.U8(52).U8(3).Zeros(3).U32(4001));
  add(w.U8(2).U8(3).U32(4002).Zeros(2));
  add(w.U8(2).U8(0).U32(4002).Zeros(2));
  add(w.U8(61).U32(4001));
  add(w.U8(29).U8(1));
  add(w.U8(66).U32(0x8000'0003));
  add(w.U8(31).U8(1).U32(77));
  add(w.U8(114).U32(14));
  packets.push_back(ChatPacket(0, "/restart_town"));
  add(w.U8(82).U8(36));
  add(w.U8(50).U8(1).U16(45).U8(1).Zeros(3));
  add(w.U8(215).U16(6));
  // quest input: "răspuns" in code page 1250, in a 65-byte field
  add(w.U8(30).Field(std::vector<uint8_t>{'r', 0xE3, 's', 'p', 'u', 'n', 's'}, 65));
  // the shot and its extra target
  add(w.U8(51).U32(4002).I32(100).I32(200));
  add(w.U8(53).U32(4003).I32(110).I32(210));
  add(w.U8(54).U8(5));
  add(w.U8(27).U8(3).I64(1'000'000).U8(0).U8(1).U16(0));
  // messenger: add by id, remove by name
  add(w.U8(67).U8(0).U32(4001));
  add(w.U8(67).U8(2).Field("Ionel", 24));
  // party: answer, role, experience sharing
  add(w.U8(73).U32(4001).U8(1));
  add(w.U8(75).U32(4001).U8(2).U8(1));
  add(w.U8(78).U8(1));
  // guild: notice, rights of grade 4
  add(w.U8(80).U8(5).U8(7).Text("!Salut").U8(0));
  add(w.U8(80).U8(3).U8(4).U8(7));
  // window move from the storage (3) to the inventory
  add(w.U8(13).U8(3).U16(2).U8(1).U16(9).U8(0));
  add(w.U8(171).I32(7).U8(1).U8(1));
  // a player shop of one row: 57 bytes
  add(w.U8(55).Field("Ieftin", 33).U8(1).U8(2).U32(27001).U8(3).Zeros(8).U8(1).U16(40).U32(5000).U8(0));
  // alchemy: a stone to the inventory, an item on a stone, a grade refine with two stones
  add(w.U8(13).U8(5).U16(4).U8(1).U16(12).U8(0));
  add(w.U8(60).U8(1).U16(20).U8(5).U16(3));
  w.U8(205).U8(2).U8(5).U16(1).U8(5).U16(2);
  for (int empty = 0; empty < 13; ++empty) w.U8(0).U16(0xFFFF);
  add(w);
  // messages last: the whisper, then the chat line
  add(w.U8(19).U16(37).Field("Ionel", 25).Text("salut \xC8\x99").U8(0));
  packets.push_back(ChatPacket(0, "gata \xC8\x99"));
  return packets;
}

void QueueEveryKind(OnlineSession& session) {
  session.SendPosition(100, 200, 9, true);
  session.SendPosition(300, 400, 18, false);
  session.UseItem(7);
  session.MoveItem(3, 9, 2);
  session.DropItem(4, 0);
  session.DropItem(4, 5);
  session.UseItemOnItem(5, 6);
  session.GiveItem(4001, 8, 1);
  session.Refine(10, 255);
  session.StorageTransfer(70, 2, 12);
  session.StorageMove(1, 4);
  session.BindQuickSkill(2, 5);
  session.ClearQuickSkill(2);
  session.CastSkill(3, 4001);
  session.HitWithSkill(3, 4002);
  session.Interact(2, 4002);
  session.Interact(61, 4001);
  session.Answer(1);
  session.QuestButton(0x8000'0003);
  session.QuestConfirm(77, 1);
  session.QuestItem(14);
  session.Restart(true);
  session.Fishing(36);
  session.Shop(1, 45);
  session.Interact(215, 6);
  session.QuestInput("răspuns");
  session.ShootSkill(5, 4002, 100, 200, {{.Vid = 4003, .X = 110, .Y = 210}});
  session.Exchange(3, 1'000'000, 0, 0);
  session.Messenger(0, 4001, "");
  session.Messenger(2, 0, "Ionel");
  session.Party(73, 4001, 1, 0);
  session.Party(75, 4001, 2, 1);
  session.Party(78, 0, 1, 0);
  session.Guild(5, 0, 0, "!Salut");
  session.Guild(3, 4, 7, "");
  session.MoveWindowItem(3, 2, 1, 9);
  session.Switchbot(1, std::nullopt);
  session.PlayerShop("Ieftin", 2, {{.Cell = 40, .Vnum = 27001, .Vode = 5000, .Count = 3, .Slot = 0}});
  session.EquipAlchemy(4, 12);
  session.ApplyToAlchemy(20, 3);
  // The two-item forms with fewer items have nothing to send.
  session.AlchemyRefine(13, {{.Window = 5, .Cell = 4}});
  session.AlchemyRefine(60, {});
  session.AlchemyRefine(2, {{.Window = 5, .Cell = 1}, {.Window = 5, .Cell = 2}});
  // Messages are queued first here and still go last.
  session.Whisper("Ionel", "salut ș");
  session.Chat(0, "gata ș");
}

TEST_F(OnlineSessionTest, OnePassSendsEveryQueueInTheFixedOrderWithChatLast) {
  std::unique_ptr<OnlineSession> session = Start();
  EnterWorld(*session);
  session->SetWorldReady();

  // The task reads the held chat line's header byte and waits inside that read for the rest, so nothing queued
  // from now on can go out before the line is whole.
  const size_t before = GamePackets().size();
  const int waitingReads = reads_.Count();
  const std::vector<uint8_t> held = ServerPackets::Chat(ServerPackets::TalkChat, 4001, "ține");
  ASSERT_TRUE(server_->SendHeld(Login, held, 1));
  ASSERT_TRUE(reads_.AwaitWaitingRead(waitingReads, Patience));

  QueueEveryKind(*session);
  ASSERT_TRUE(server_->ReleaseHeld(Login));
  const std::vector<uint8_t> lastLine = ChatPacket(0, "gata \xC8\x99");
  AwaitPacket([&](const ClientPacket& packet) { return packet.Bytes == lastLine; }, before);
  Await(*session, SessionUpdateKind::World);
  const SessionUpdate removal = Await(*session, SessionUpdateKind::World);

  std::vector<ClientPacket> sent = GamePackets();
  sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
  ASSERT_FALSE(sent.empty());
  // Only the latest of the two positions, with the server clock in its last four bytes.
  ASSERT_EQ(sent.front().Bytes.size(), 16u);
  EXPECT_EQ(std::vector<uint8_t>(sent.front().Bytes.begin(), sent.front().Bytes.begin() + 12),
            ByteWriter().U8(7).U8(0).U8(0).U8(18).I32(300).I32(400).Take());
  sent.erase(sent.begin());
  EXPECT_EQ(BytesOf(sent), EveryKindOnTheWire());

  ASSERT_GE(taken_.size(), 2u);
  const SessionUpdate& line = taken_[taken_.size() - 2];
  EXPECT_EQ(line.Event.Kind, WorldKind::Chat);
  EXPECT_EQ(line.Event.Text, "ține") << "the held line arrived whole";
  EXPECT_EQ(removal.Event.Kind, WorldKind::FriendRemoveSent);
  EXPECT_EQ(removal.Event.Text, "Ionel");
  session.reset();
  ExpectCleanSessions();
}

}  // namespace
}  // namespace Kelvox::Testing
