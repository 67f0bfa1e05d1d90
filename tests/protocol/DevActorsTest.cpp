/*
 * Plays scripted actor steps to an entered session and checks which world events the client
 * decodes from them, in which order. A step is asked for by a chat line, "/dev_actors" and a blank
 * before its name; its packets then travel through the test server and come back as session
 * updates. Two further tests need no session: one looks at the raw bytes of a move, the other runs
 * the default script's packets straight through the client's framing table and decoder. The
 * expected sizes and kinds are written out here, so a change to a packet's layout or to the
 * default steps has to be made here too.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/ActorScript.h"
#include "devserver/ServerPackets.h"
#include "protocol/KelvoChannel.h"
#include "protocol/PacketFraming.h"
#include "protocol/support/OnlineSessionFixture.h"

namespace Kelvox::Testing {
namespace {

using DevServer::ActorScript;
using DevServer::ServerPackets;
using Network::OnlineSession;
using Network::WorldEvent;
using Network::WorldKind;

constexpr uint32_t Wolf = 7001;

// Two steps of the test's own: a wolf that appears facing east, already dead, and one that runs.
ActorScript WolfScript() {
  ActorScript script;
  // Rotation counts in steps of 5 degrees, so 18 means 90. The sync packet carries two actors, the
  // second under Wolf + 1, an id that was never added: it shows that each entry is decoded on its
  // own.
  script.Steps = {
      {"lie", {ServerPackets::ActorAdd({.Vid = Wolf, .Type = ServerPackets::MonsterActor, .Race = 101, .X = 500,
                                        .Y = 600, .Angle = 90, .StateFlags = 1, .AffectFlags = 2})}},
      {"run",
       {ServerPackets::ActorWalk(Wolf, true),
        ServerPackets::ActorMove({.Vid = Wolf, .Kind = 0, .Rotation = 18, .X = 850, .Y = 600, .Duration = 1500}),
        ServerPackets::ActorSync({{Wolf, 900, 610}, {Wolf + 1, 1, 2}}), ServerPackets::ActorDead(Wolf),
        ServerPackets::ActorRemove(Wolf)}},
  };
  return script;
}

// Hands the wolf script to the shared fixture, so the steps "lie" and "run" exist only for the
// tests of this class.
class DevActorsTest : public OnlineSessionFixture {
 protected:
  DevActorsTest() : OnlineSessionFixture(DevServer::EntryScript::Default(), WolfScript()) {}

  // Sends the line as chat of type 0, then waits until the given number of world updates has come.
  // The count has to match what the step decodes to: one too high waits for an event nobody sends,
  // one too low leaves the rest unread.
  std::vector<WorldEvent> Say(OnlineSession& session, const char* line, size_t events) {
    session.Chat(0, line);
    std::vector<WorldEvent> seen;
    while (seen.size() < events) seen.push_back(Await(session, SessionUpdateKind::World).Event);
    return seen;
  }
};

TEST_F(DevActorsTest, AStepPlaysItsPacketsInOrderAndOtherNamesPlayNothing) {
  std::unique_ptr<OnlineSession> session = Start();
  EnterWorld(*session);
  session->SetWorldReady();

  const std::vector<WorldEvent> lying = Say(*session, "/dev_actors lie", 1);
  EXPECT_EQ(lying[0].Kind, WorldKind::Add);
  EXPECT_EQ(lying[0].Vid, Wolf);
  EXPECT_EQ(lying[0].Type, 0);
  EXPECT_EQ(lying[0].Race, 101);
  EXPECT_FLOAT_EQ(lying[0].Angle, 90);
  EXPECT_EQ(lying[0].Value, 1) << "the state flags: dead";
  ASSERT_TRUE(lying[0].Appearance);
  EXPECT_EQ(lying[0].Appearance->AffectFlags, 2u);

  // An unknown step and a step name without the command's blank play nothing and are not echoed: the next
  // event to arrive is the first of "run".
  session->Chat(0, "/dev_actors nothing");
  session->Chat(0, "/dev_actorsrun");
  // Five packets give six events, because the sync packet holds two entries and each becomes an
  // event of its own.
  const std::vector<WorldEvent> run = Say(*session, "/dev_actors run", 6);
  const std::vector<WorldKind> kinds{WorldKind::Walk, WorldKind::Move, WorldKind::Sync,
                                     WorldKind::Sync, WorldKind::Dead, WorldKind::Remove};
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(run[i].Kind, kinds[i]) << i;
  EXPECT_EQ(run[0].Value, 1);
  EXPECT_EQ(run[1].X, 850);
  EXPECT_EQ(run[1].Duration, 1500);
  // The rotation byte 18 times 5 is 90 degrees.
  EXPECT_FLOAT_EQ(run[1].Angle, 90);
  EXPECT_EQ(run[3].Vid, Wolf + 1);
  EXPECT_EQ(run[3].Y, 2);
  // The session is destroyed first, so the client's side has ended before the fixture checks the
  // sessions.
  session.reset();
  ExpectCleanSessions();
}

TEST(DevActorsPacketTest, AMoveCarriesTheServersClockWhereTheFramingReadsIt) {
  // The clock sits at bytes 16 to 19: one header byte, three single bytes, then id, x and y of
  // four bytes each. Stamping 0x01020304 over the old 1 gives 4, 3, 2, 1, the lowest byte first,
  // and the size stays 24.
  std::vector<uint8_t> move = ServerPackets::ActorMove({.Vid = Wolf, .ServerTime = 1});
  ServerPackets::StampServerTime(move, 0x01020304);
  EXPECT_EQ(std::vector<uint8_t>(move.begin() + 16, move.begin() + 20), (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(move.size(), 24u);
  std::vector<uint8_t> other = ServerPackets::ActorDead(Wolf);
  const std::vector<uint8_t> before = other;
  ServerPackets::StampServerTime(other, 5);
  EXPECT_EQ(other, before) << "only moves carry the clock";
}

// Every packet of the default script is framed as the client frames its header and decodes to the kind the
// step means.
TEST(DevActorsDefaultTest, TheDefaultScriptsPacketsFrameAndDecodeAsTheClientReadsThem) {
  const ActorScript script = ActorScript::Default();
  const std::vector<std::pair<const char*, std::vector<WorldKind>>> steps{
      {"spawn", {WorldKind::Add}},  {"run", {WorldKind::Move}},     {"walk", {WorldKind::Walk, WorldKind::Move}},
      {"attack", {WorldKind::Move}}, {"kill", {WorldKind::Dead}},   {"remove", {WorldKind::Remove}},
      {"dress", {WorldKind::Guild, WorldKind::Appearance}}};
  for (const auto& [name, expected] : steps) {
    SCOPED_TRACE(name);
    const ActorScript::Step* step = script.Find(name);
    ASSERT_NE(step, nullptr);
    std::vector<WorldKind> kinds;
    // Kinds are gathered over the whole step, since one packet may decode to several events and a
    // step may hold several packets.
    for (const std::vector<uint8_t>& packet : step->Packets) {
      const Network::FrameRule& rule = Network::PacketFraming::Rule(packet[0]);
      ASSERT_EQ(rule.Kind, Network::FrameKind::Fixed);
      // The rule's size leaves out the header byte, hence the 1; the decoder likewise gets the
      // packet without its first byte.
      ASSERT_EQ(packet.size(), rule.Size + 1u);
      Network::KelvoChannel::Dispatch(packet[0], std::span(packet).subspan(1),
                                      [&](const WorldEvent& event) { kinds.push_back(event.Kind); });
    }
    EXPECT_EQ(kinds, expected);
  }
  EXPECT_EQ(script.Find("absent"), nullptr);
}

}  // namespace
}  // namespace Kelvox::Testing
