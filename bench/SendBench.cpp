// The outgoing side: SendPosition through the real cipher into memory, and chat text into code page 1250
// against glibc's converter on the same line.

#include <iconv.h>

#include <array>
#include <string>

#include <benchmark/benchmark.h>

#include "protocol/KelvoChannel.h"
#include "support/MemoryGamePeer.h"

namespace Kelvox::Bench {
namespace {

// A long chat command in Romanian with cedilla letters (glibc has no comma-below forms in CP1250) and a few symbols.
std::string ChatLine() {
  std::string line = "/say ";
  while (line.size() < 400) line += "Bună ziua! Aşteptăm în piaţă, lângă fântână: 3 × 5 € — „şase” ţinte; ";
  return line;
}

void SendPosition(benchmark::State& state) {
  MemoryGamePeer* peer = nullptr;
  std::unique_ptr<Network::KelvoChannel> channel = MemoryGamePeer::OpenChannel(peer);
  int32_t x = 0;
  for (auto _ : state) {
    channel->SendPosition(++x, 60'000, 90, true);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SendPosition);

void EncodeChatText(benchmark::State& state) {
  const std::string line = ChatLine();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Network::KelvoChannel::EncodeChatText(line));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(EncodeChatText);

// glibc at its best: one converter for the whole run and an output buffer that is never reallocated.
void IconvCp1250(benchmark::State& state) {
  const std::string line = ChatLine();
  iconv_t converter = iconv_open("CP1250", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("glibc has no CP1250 converter");
    return;
  }
  std::array<char, 1024> out{};
  for (auto _ : state) {
    char* in = const_cast<char*>(line.data());
    size_t inLeft = line.size();
    char* outPointer = out.data();
    size_t outLeft = out.size();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1)) {
      state.SkipWithError("glibc refused the line");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  iconv_close(converter);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(IconvCp1250);

}  // namespace
}  // namespace Kelvox::Bench
