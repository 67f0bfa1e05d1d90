// ReadPacket over memory: a move packet in clear and encrypted, and the 2,040-byte character points packet.

#include <benchmark/benchmark.h>

#include "platform/core/ByteWriter.h"
#include "platform/net/MemoryByteStream.h"
#include "support/MemoryGamePeer.h"

namespace Kelvox::Bench {
namespace {

// Input is one packet repeated this many times, so a benchmark rewinds or refills its stream once
// per 50,000 reads instead of before each one.
constexpr size_t Batch = 50'000;

// Four single bytes and five 32-bit values make 24 bytes, so a batch is 1,200,000 bytes.
std::vector<uint8_t> MovePacket() {
  Platform::ByteWriter packet;
  packet.U8(3).U8(0).U8(0).U8(1).U32(1234).U32(50'000).U32(60'000).U32(777'000).U32(100);
  return packet.Take();
}

// One leading byte and 2,040 zeros make 2,041 bytes, so a batch is about 102 MB.
std::vector<uint8_t> PointsPacket() {
  Platform::ByteWriter packet;
  packet.U8(16).Zeros(2040);
  return packet.Take();
}

void ReadPacketClear(benchmark::State& state) {
  const std::vector<uint8_t> input = Repeat(MovePacket(), Batch);
  auto stream = std::make_unique<Platform::MemoryByteStream>(input);
  // Taken before the stream is moved into the transport, and usable only while the channel lives.
  Platform::MemoryByteStream* memory = stream.get();
  Network::KelvoChannel channel(std::make_unique<Network::KelvoTransport>(
      std::move(stream), Network::KelvoTransport::Native::Table(), Platform::MonotonicClock::System()));
  size_t read = 0;
  for (auto _ : state) {
    // True for reads 0, 50,000, 100,000 and so on, just as the previous batch has been used up.
    if (read++ % Batch == 0) memory->Rewind();
    benchmark::DoNotOptimize(channel.ReadPacket());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadPacketClear);

void ReadPacketEncrypted(benchmark::State& state, const std::vector<uint8_t>& packet) {
  MemoryGamePeer* peer = nullptr;
  std::unique_ptr<Network::KelvoChannel> channel = MemoryGamePeer::OpenChannel(peer);
  const std::vector<uint8_t> batch = Repeat(packet, Batch);
  size_t read = 0;
  for (auto _ : state) {
    if (read++ % Batch == 0) {
      state.PauseTiming();
      peer->Feed(batch);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(channel->ReadPacket());
  }
  state.SetItemsProcessed(state.iterations());
  // Counts the packet's size before encryption.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
}
// The packet is a temporary that lives until the benchmark function returns, so its reference
// parameter stays valid throughout the run.
BENCHMARK_CAPTURE(ReadPacketEncrypted, Move, MovePacket());
BENCHMARK_CAPTURE(ReadPacketEncrypted, Points, PointsPacket());

}  // namespace
}  // namespace Kelvox::Bench
