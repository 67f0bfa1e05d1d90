/*
 * Runs KelvoChannel::ReadWorld against a test peer, to check what the channel does around packet
 * decoding. The peer sends phases and packets, and each ReadWorld call here returns the events of
 * one of them, in the order sent. The channel's actor table and last chat command are the state
 * under test: the selection phase clears both.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/ByteWriter.h"
#include "protocol/KelvoChannel.h"
#include "protocol/support/DecodedEvents.h"
#include "protocol/support/GameServerFixture.h"

namespace Kelvox::Testing {
namespace {

using Network::KelvoChannel;
using Platform::ByteWriter;

class DispatchReadWorldTest : public GameServerFixture {
 protected:
  void SetUp() override {
    // The connection has to be open before it is moved into the channel. From then on tests use
    // channel_, not client_.
    Open();
    channel_ = std::make_unique<KelvoChannel>(std::move(client_));
  }

  std::vector<WorldEvent> ReadWorld() {
    const Decoded decoded = Capture([&](auto receive) { channel_->ReadWorld(receive); });
    // ASSERT macros need a void function, so this only records the failure and still returns the
    // events.
    EXPECT_FALSE(decoded.failureKind) << decoded.failure;
    return decoded.events;
  }

  std::unique_ptr<KelvoChannel> channel_;
};

std::vector<uint8_t> MonsterAdd(uint32_t vid) {
  return ByteWriter().U32(vid).F32(0).I32(1).I32(2).Zeros(4).U8(0).U16(101).Zeros(2).U8(0).U64(0).Take();
}

TEST_F(DispatchReadWorldTest, SelectionPhaseForgetsTheWorldAndGivesOneCharacterSelect) {
  channel_->lastChatCommand = "/ride";
  peer_->Send(1, MonsterAdd(4242));
  const std::vector<WorldEvent> added = ReadWorld();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].Kind, WorldKind::Add);
  // Without this check the later test for an empty table would pass even if the actor had never
  // been stored.
  ASSERT_TRUE(channel_->ServerActors().contains(4242));

  peer_->SendPhase(KelvoChannel::Selecting);
  // The forgotten actor gets no Remove event of its own.
  EXPECT_TRUE(SameEvents(ReadWorld(), {WorldEvent{.Kind = WorldKind::CharacterSelect}}));
  EXPECT_TRUE(channel_->ServerActors().empty());
  EXPECT_TRUE(channel_->lastChatCommand.empty());
}

TEST_F(DispatchReadWorldTest, OtherPacketsGoThroughDispatch) {
  channel_->lastChatCommand = "/ride";
  peer_->SendPhase(KelvoChannel::Playing);
  peer_->Send(2, ByteWriter().U32(77).Take());
  // This packet carries its length, which counts the 3 bytes of header and length as well as the
  // 12 of the body.
  peer_->SendRaw(ByteWriter().U8(5).U16(3 + 12).U32(9).I32(10).I32(11).Take());
  EXPECT_TRUE(SameEvents(ReadWorld(), {WorldEvent{.Kind = WorldKind::Revived}}));
  EXPECT_TRUE(SameEvents(ReadWorld(), {WorldEvent{.Kind = WorldKind::Remove, .Vid = 77}}));
  EXPECT_TRUE(SameEvents(ReadWorld(), {WorldEvent{.Kind = WorldKind::Sync, .Vid = 9, .X = 10, .Y = 11}}));
  EXPECT_EQ(channel_->lastChatCommand, "/ride");
}

}  // namespace
}  // namespace Kelvox::Testing
