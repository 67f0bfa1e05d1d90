// ReadWorld (ReadPacket + Dispatch) over the in-memory encrypted stream: movement alone (ReadPacketBench's
// ReadPacketEncrypted/Move is the same stream without decoding), a mix of the busiest world packets, and the
// three largest bodies (character points, skill levels, a six-tab shop). Each run also reports the events and
// heap allocations per packet.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "platform/core/ByteWriter.h"
#include "support/AllocationCounter.h"
#include "support/MemoryGamePeer.h"

namespace Kelvox::Bench {
namespace {

using Platform::ByteWriter;

// Bytes fed at once: large enough that the pauses for feeding do not show, small enough to stay in cache.
constexpr size_t BatchBytes = 1 << 20;

void WriteDetails(ByteWriter& out) {
  out.I32(1).I32(2).I32(3);
  for (int i = 0; i < 7; ++i) out.U8(static_cast<uint8_t>(i)).I16(static_cast<int16_t>(100 * i));
}

// Kind, one unread byte, rotation, id, x, y, server time, duration: 23 body bytes.
std::vector<uint8_t> Move() {
  return ByteWriter().U8(3).U8(0).U8(0).U8(18).U32(1234).I32(50'000).I32(60'000).U32(777'000).I32(100).Take();
}

std::vector<uint8_t> Add() {
  return ByteWriter()
      .U8(1)
      .U32(4321)
      .F32(90)
      .I32(50'000)
      .I32(60'000)
      .Zeros(4)
      .U8(0)
      .U16(101)
      .Zeros(2)
      .U8(3)
      .U64(1)
      .Take();
}

std::vector<uint8_t> Sync() {
  ByteWriter packet;
  packet.U8(5).U16(3 + 10 * 12);
  for (uint32_t i = 0; i < 10; ++i) packet.U32(5000 + i).I32(50'000).I32(60'000);
  return packet.Take();
}

std::vector<uint8_t> Chat() {
  const std::string text = "Cine vine la Lupii din Tamsko?";
  return ByteWriter().U8(4).U16(static_cast<uint16_t>(3 + 6 + text.size())).U8(0).U32(4321).U8(0).Text(text).Take();
}

std::vector<uint8_t> PointChange() { return ByteWriter().U8(17).Zeros(3).U32(1).U8(5).I64(-40).I64(960).Take(); }

std::vector<uint8_t> Points() {
  ByteWriter packet;
  packet.U8(16);
  for (int64_t n = 0; n < 255; ++n) packet.I64(n * 1000);
  return packet.Take();
}

std::vector<uint8_t> Skills() {
  ByteWriter packet;
  packet.U8(76);
  for (int n = 0; n < 255; ++n) packet.U8(static_cast<uint8_t>(n)).U8(20).Zeros(4);
  return packet.Take();
}

std::vector<uint8_t> SixTabShop() {
  constexpr size_t tabs = 6;
  ByteWriter packet;
  packet.U8(38).U16(static_cast<uint16_t>(3 + 6 + tabs * 2233)).U8(11).U32(77).U8(tabs);
  for (size_t tab = 0; tab < tabs; ++tab) {
    packet.Field("Arme", 32).U8(0);
    for (int slot = 0; slot < 40; ++slot) {
      packet.I32(11 + slot).I64(1000).U8(1).I32(0).I32(0).U8(0);
      WriteDetails(packet);
    }
  }
  return packet.Take();
}

std::vector<uint8_t> Concatenated(std::initializer_list<std::vector<uint8_t>> packets) {
  std::vector<uint8_t> bytes;
  for (const std::vector<uint8_t>& packet : packets) bytes.insert(bytes.end(), packet.begin(), packet.end());
  return bytes;
}

// One iteration reads and decodes one packet; `sequence` holds `packets` packets and is fed repeatedly.
void ReadWorld(benchmark::State& state, const std::vector<uint8_t>& sequence, size_t packets) {
  MemoryGamePeer* peer = nullptr;
  std::unique_ptr<Network::KelvoChannel> channel = MemoryGamePeer::OpenChannel(peer);
  const size_t copies = std::max<size_t>(1, BatchBytes / sequence.size());
  const std::vector<uint8_t> batch = Repeat(sequence, copies);
  const size_t batchPackets = copies * packets;
  uint64_t events = 0;
  const auto receive = [&](const Network::WorldEvent& event) {
    benchmark::DoNotOptimize(&event);
    ++events;
  };
  uint64_t fedAllocations = 0;
  const uint64_t before = AllocationCount();
  size_t read = 0;
  for (auto _ : state) {
    if (read++ % batchPackets == 0) {
      state.PauseTiming();
      const uint64_t feeding = AllocationCount();
      peer->Feed(batch);
      fedAllocations += AllocationCount() - feeding;
      state.ResumeTiming();
    }
    channel->ReadWorld(receive);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["events/packet"] = static_cast<double>(events) / iterations;
  state.counters["allocs/packet"] = static_cast<double>(AllocationCount() - before - fedAllocations) / iterations;
}

void DispatchMove(benchmark::State& state) { ReadWorld(state, Move(), 1); }
BENCHMARK(DispatchMove);

void DispatchMix(benchmark::State& state) {
  ReadWorld(state, Concatenated({Add(), Move(), Sync(), Chat(), PointChange()}), 5);
}
BENCHMARK(DispatchMix);

void DispatchPoints(benchmark::State& state) { ReadWorld(state, Points(), 1); }
BENCHMARK(DispatchPoints);

void DispatchSkills(benchmark::State& state) { ReadWorld(state, Skills(), 1); }
BENCHMARK(DispatchSkills);

void DispatchSixTabShop(benchmark::State& state) { ReadWorld(state, SixTabShop(), 1); }
BENCHMARK(DispatchSixTabShop);

}  // namespace
}  // namespace Kelvox::Bench
