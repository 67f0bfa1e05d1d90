#pragma once
// A game server in memory, for benchmarks: a ByteStream that plays the server's opening with the real cipher
// library and then feeds the client packets encrypted on demand, with no socket in between.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "devserver/ServerCipher.h"
#include "platform/net/ByteStream.h"
#include "protocol/KelvoChannel.h"

namespace Kelvox::Bench {

class MemoryGamePeer final : public Platform::ByteStream {
 public:
  // Queues the opening up to the key agreement; the rest follows the client's key message.
  MemoryGamePeer();

  size_t ReadSome(std::span<uint8_t> out) override;
  void WriteAll(std::span<const uint8_t> bytes) override;
  bool PollReadable(std::chrono::milliseconds) override { return pending_ > position_; }
  void Close() override {}

  // Queues `bytes`, encrypted once the opening is done.
  void Feed(std::span<const uint8_t> bytes);
  size_t Unread() const { return pending_ - position_; }

  // A channel whose opening into the game-login phase has run against a new peer; `peer` receives the peer.
  static std::unique_ptr<Network::KelvoChannel> OpenChannel(MemoryGamePeer*& peer);

 private:
  void Append(std::span<const uint8_t> bytes);
  DevServer::ServerCipher cipher_;
  std::vector<uint8_t> input_;
  size_t position_ = 0;
  size_t pending_ = 0;
};

// `count` copies of one packet back to back.
std::vector<uint8_t> Repeat(std::span<const uint8_t> packet, size_t count);

}  // namespace Kelvox::Bench
