/*
 * Checks the two affect packets, add and remove, from the server's builder to the client's event.
 * The first test compares the exact bytes and then decodes those same bytes, so builder and
 * decoder cannot drift apart together unnoticed. The second sends both packets to a player who has
 * entered the world and reads them back as session updates, in the order they were sent.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/ServerPackets.h"
#include "protocol/KelvoChannel.h"
#include "protocol/PacketFraming.h"
#include "protocol/support/OnlineSessionFixture.h"

namespace Kelvox::Testing {
namespace {

using DevServer::ServerPackets;
using Network::OnlineSession;
using Network::WorldEvent;
using Network::WorldKind;

// Checks a whole packet against the framing table, then decodes it without its header byte. The
// packet must not be empty, as its first byte is read at once. The checks are EXPECT because
// gtest's ASSERT works only in functions that return void.
std::vector<WorldEvent> Decode(const std::vector<uint8_t>& packet) {
  const Network::FrameRule& rule = Network::PacketFraming::Rule(packet[0]);
  EXPECT_EQ(rule.Kind, Network::FrameKind::Fixed);
  EXPECT_EQ(packet.size(), rule.Size + 1u) << "the framing's size for header " << int{packet[0]};
  std::vector<WorldEvent> events;
  Network::KelvoChannel::Dispatch(packet[0], std::span(packet).subspan(1),
                                  [&](const WorldEvent& event) { events.push_back(event); });
  return events;
}

TEST(DevAffectsPacketTest, AffectPacketsAreLaidOutAsTheClientDecodesThem) {
  const std::vector<uint8_t> add = ServerPackets::AffectAdd(
      {.Type = 510, .Point = 200, .Value = -12, .Flag = 3, .Duration = 536870911});
  // Numbers go lowest byte first: 510 is 0x1FE and becomes FE 01 00 00, -12 becomes F4 FF FF FF,
  // and 536870911 is 0x1FFFFFFF. The last four bytes stay zero and reach no field of the event.
  EXPECT_EQ(add, (std::vector<uint8_t>{126, 0xFE, 0x01, 0, 0, 200, 0xF4, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0xFF, 0xFF,
                                       0xFF, 0x1F, 0, 0, 0, 0}));
  const std::vector<WorldEvent> added = Decode(add);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].Kind, WorldKind::AffectAdd);
  EXPECT_EQ(added[0].Type, 510);
  EXPECT_EQ(added[0].X, 200) << "the point is unsigned";
  EXPECT_EQ(added[0].Value, -12);
  // The flag travels in the event's Race field, as the point does in X.
  EXPECT_EQ(added[0].Race, 3);
  EXPECT_EQ(added[0].Duration, 536870911);

  const std::vector<uint8_t> remove = ServerPackets::AffectRemove(-7, 255);
  EXPECT_EQ(remove, (std::vector<uint8_t>{127, 0xF9, 0xFF, 0xFF, 0xFF, 255}));
  const std::vector<WorldEvent> removed = Decode(remove);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].Kind, WorldKind::AffectRemove);
  EXPECT_EQ(removed[0].Type, -7);
  EXPECT_EQ(removed[0].X, 255);
}

class DevAffectsTest : public OnlineSessionFixture {};

TEST_F(DevAffectsTest, AnEnteredPlayerReceivesTheAffectsSentToItsAccount) {
  std::unique_ptr<OnlineSession> session = Start();
  EnterWorld(*session);
  session->SetWorldReady();
  // A failed send stops the test here, before it waits for an event that would not come. Both
  // packets go out before either is read, so the two awaits also check their order.
  ASSERT_TRUE(server_->SendTo(Login, ServerPackets::AffectAdd({.Type = 7, .Point = 20, .Value = 15, .Duration = 45})));
  ASSERT_TRUE(server_->SendTo(Login, ServerPackets::AffectRemove(7, 20)));
  const WorldEvent added = Await(*session, SessionUpdateKind::World).Event;
  EXPECT_EQ(added.Kind, WorldKind::AffectAdd);
  EXPECT_EQ(added.X, 20);
  EXPECT_EQ(added.Value, 15);
  EXPECT_EQ(added.Duration, 45);
  const WorldEvent removed = Await(*session, SessionUpdateKind::World).Event;
  EXPECT_EQ(removed.Kind, WorldKind::AffectRemove);
  EXPECT_EQ(removed.Type, 7);
  EXPECT_EQ(removed.X, 20);
  session.reset();
  ExpectCleanSessions();
}

}  // namespace
}  // namespace Kelvox::Testing
