/*
 * Plays the server's half of a connection from one byte buffer. The constructor queues the clear
 * opening, WriteAll answers the client's key message by switching the cipher on, and ReadSome
 * hands out what is queued. Bytes are encrypted as they are queued, so whether a packet leaves
 * clear depends on when it was appended, not on when it is read.
 */
#include "support/MemoryGamePeer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/core/ByteWriter.h"
#include "platform/core/MonotonicClock.h"

namespace Kelvox::Bench {

MemoryGamePeer::MemoryGamePeer() {
  Platform::ByteWriter opening;
  opening.U8(253).U8(1);
  opening.U8(255).U32(1).U32(100000).U32(10);
  opening.U8(251).U16(256).U16(256).Raw(cipher_.PublicValue());
  Append(opening.Data());
}

void MemoryGamePeer::Append(std::span<const uint8_t> bytes) {
  // Rewinding once everything is read reuses the buffer from its start; without it the buffer
  // would grow with each packet fed.
  if (position_ == pending_) position_ = pending_ = 0;
  input_.resize(pending_ + bytes.size());
  std::memcpy(input_.data() + pending_, bytes.data(), bytes.size());
  // Only the new tail: the bytes before it are already encrypted or were queued to stay clear.
  if (cipher_.Active()) cipher_.Encrypt(std::span(input_).subspan(pending_, bytes.size()));
  pending_ += bytes.size();
}

void MemoryGamePeer::Feed(std::span<const uint8_t> bytes) { Append(bytes); }

size_t MemoryGamePeer::ReadSome(std::span<uint8_t> out) {
  const size_t count = std::min(out.size(), pending_ - position_);
  std::memcpy(out.data(), input_.data() + position_, count);
  position_ += count;
  return count;
}

void MemoryGamePeer::WriteAll(std::span<const uint8_t> bytes) {
  // The client's key message: 251, two sizes, then its public value.
  if (!cipher_.Active() && bytes.size() == 261 && bytes[0] == 251) {
    const std::array<uint8_t, 4> complete{250, 0, 0, 0};
    Append(complete);  // the last clear bytes: the client switches after reading them
    // The public value starts after 1 + 2 + 2 bytes, which leaves 261 - 5 = 256.
    if (!cipher_.Activate(bytes.subspan(5))) throw std::runtime_error("the client's public value was refused");
    const std::array<uint8_t, 2> phase{253, 2};
    Append(phase);
  }
}

std::unique_ptr<Network::KelvoChannel> MemoryGamePeer::OpenChannel(MemoryGamePeer*& peer) {
  auto stream = std::make_unique<MemoryGamePeer>();
  // Taken before the move: the transport owns the stream from then on, so the caller must not
  // delete the peer.
  peer = stream.get();
  auto transport = std::make_unique<Network::KelvoTransport>(std::move(stream), Network::KelvoTransport::Native::Table(),
                                                             Platform::MonotonicClock::System());
  transport->Negotiate(Network::KelvoTransport::GameLoginPhase);
  return std::make_unique<Network::KelvoChannel>(std::move(transport));
}

std::vector<uint8_t> Repeat(std::span<const uint8_t> packet, size_t count) {
  std::vector<uint8_t> bytes;
  bytes.reserve(packet.size() * count);
  for (size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), packet.begin(), packet.end());
  return bytes;
}

}  // namespace Kelvox::Bench
