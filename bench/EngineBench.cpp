// The engine stand-in's hot paths: a runtime frame with 2,000 components (half with Update) and routines, and
// asset packs of 20,000 entries (containment, loads of loaded assets, mounting the index) next to a 1 MiB text
// load measured against a raw file read plus zlib crc32 of the same bytes.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetPacks.h"
#include "platform/assets/PackWriter.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/FileStream.h"
#include "platform/core/MonotonicClock.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "support/ScratchFolder.h"

namespace {

using namespace Kelvox::Platform;
namespace fs = std::filesystem;

// 2000 / 10 gives 200 objects with five Tickers and five Idles each. The routines are started on
// Tickers picked by index, so kRoutines must not exceed the 1000 Tickers.
constexpr int kComponents = 2000;
constexpr int kComponentsPerObject = 10;
constexpr int kRoutines = 200;
constexpr int kPackEntries = 20000;
constexpr size_t kLargeText = 1 << 20;

// A folder under the system's temporary folder for the whole program, removed at exit.
const fs::path& Scratch() {
  // Constructed on the first call and shared by every benchmark here, so the file names used
  // inside it must differ.
  static const Kelvox::Bench::ScratchFolder folder("kelvox-bench");
  return folder.Path();
}

class Ticker : public Component {
 public:
  int64_t ticks = 0;

 protected:
  // Passing the count to DoNotOptimize keeps the compiler from dropping the work, and the count
  // later feeds the updates/frame counter.
  void Update() override { benchmark::DoNotOptimize(++ticks); }
};

// Has no Update, so half of the components show what a frame costs for those with nothing to run.
class Idle : public Component {};

// Never finishes by itself. The counter is held by reference across each suspension, so it must
// still exist whenever the routine is resumed.
Routine EveryFrame(int64_t& steps) {
  for (;;) {
    ++steps;
    co_await NextFrame{};
  }
}

void RuntimeStep(benchmark::State& state) {
  ManualClock clock;
  RuntimeOptions options;
  options.dataFolder = Scratch() / "runtime";
  options.clock = &clock;
  Runtime runtime(options);
  auto& scenes = runtime.Get<SceneManager>();
  std::vector<Ticker*> tickers;
  int64_t steps = 0;
  for (int o = 0; o < kComponents / kComponentsPerObject; ++o) {
    SceneObject& object = scenes.CreateObject(fmt::format("object {}", o));
    for (int c = 0; c < kComponentsPerObject; ++c) {
      if (c % 2 == 0) {
        tickers.push_back(&object.AddComponent<Ticker>());
      } else {
        object.AddComponent<Idle>();
      }
    }
  }
  // There are five Tickers to an object, so the 200 routines sit on the first 40 objects.
  for (int r = 0; r < kRoutines; ++r) tickers[static_cast<size_t>(r)]->StartRoutine(EveryFrame(steps));
  runtime.Boot();
  // One frame outside the timing takes the first-frame work out of the measurement.
  runtime.Step(1.0 / 60);
  for (auto _ : state) runtime.Step(1.0 / 60);
  int64_t updates = 0;
  for (const Ticker* ticker : tickers) updates += ticker->ticks;
  // The added 1 is the untimed frame above. Routines are divided by one more, for a further pass
  // of each routine besides those frames. The expected results are 1000 updates and 200 routine
  // steps per frame.
  state.counters["updates/frame"] = static_cast<double>(updates) / static_cast<double>(state.iterations() + 1);
  state.counters["routine steps/frame"] = static_cast<double>(steps) / static_cast<double>(state.iterations() + 2);
}
BENCHMARK(RuntimeStep)->Unit(benchmark::kMicrosecond);

// The full index is part of the name, so names are unique, and each of the 100 groups gets 200
// entries. Index 7919 becomes "KelvoxItems/Group019/Item07919".
std::string EntryName(int i) { return fmt::format("KelvoxItems/Group{:03}/Item{:05}", i % 100, i); }

// One pack of 20,000 small text entries, written once.
const fs::path& LargePack() {
  static const fs::path path = [] {
    PackWriter writer;
    // Doubled braces are literal ones in fmt, so entry 5 holds {"id": 5}.
    for (int i = 0; i < kPackEntries; ++i) writer.AddText(EntryName(i), fmt::format("{{\"id\": {}}}", i));
    const fs::path file = Scratch() / "large.pack";
    writer.Write(file);
    return file;
  }();
  return path;
}

// Turns the asynchronous mount into an immediate one: MountPending has to run before the pack is
// asked for. A failed mount ends the program, so callers never get a null pack.
std::shared_ptr<AssetPack> MountNow(AssetPacks& packs, const fs::path& file) {
  auto load = packs.MountFileAsync(file);
  packs.MountPending();
  if (!load->Pack()) std::abort();
  return load->Pack();
}

// Members are initialised in the order of their declaration, and each needs the one before it:
// packs takes the queue, and pack is mounted through packs. Do not reorder them.
struct MountedPack {
  std::shared_ptr<CompletionQueue> queue = std::make_shared<CompletionQueue>();
  AssetPacks packs{queue};
  std::shared_ptr<AssetPack> pack = MountNow(packs, LargePack());
  std::vector<std::string> hits;
  std::vector<std::string> misses;
  MountedPack() {
    for (int i = 0; i < 1024; ++i) {
      // 7919 shares no factor with 20000, so the 1024 names are all different and scattered over
      // the pack: i = 3 gives 23757 % 20000 = 3757.
      hits.push_back(EntryName((i * 7919) % kPackEntries));
      // A miss is an existing name with one character added, so it cannot be told from a real
      // entry by its beginning.
      misses.push_back(EntryName(i) + "x");
    }
  }
};

// Benchmarks call this before their loop, so building the pack and mounting it stay out of the
// timing.
MountedPack& Mounted() {
  static MountedPack mounted;
  return mounted;
}

void PackContainsHit(benchmark::State& state) {
  MountedPack& m = Mounted();
  size_t i = 0;
  // Masking with 1023 wraps the index without a division; it works because the list holds 1024
  // names, a power of two.
  for (auto _ : state) benchmark::DoNotOptimize(m.pack->Contains(m.hits[i++ & 1023]));
}
BENCHMARK(PackContainsHit);

void PackContainsMiss(benchmark::State& state) {
  MountedPack& m = Mounted();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.pack->Contains(m.misses[i++ & 1023]));
}
BENCHMARK(PackContainsMiss);

void PackLoadOfALoadedAsset(benchmark::State& state) {
  MountedPack& m = Mounted();
  // Loads every name once, so the timed loop asks only for assets that were loaded before. The
  // results are dropped here, so the loop counts on the pack to keep them.
  for (const std::string& name : m.hits) {
    if (!m.pack->Load<TextAsset>(name)) std::abort();
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.pack->Load<TextAsset>(m.hits[i++ & 1023]).Get());
}
BENCHMARK(PackLoadOfALoadedAsset);

void PackMountIndex(benchmark::State& state) {
  auto queue = std::make_shared<CompletionQueue>();
  AssetPacks packs(queue);
  for (auto _ : state) {
    auto pack = MountNow(packs, LargePack());
    state.PauseTiming();
    // Unloading and running the queue happen while the timer is paused, so each round mounts the
    // index afresh and only the mount is timed.
    pack->Unload(true);
    queue->RunPending();
    state.ResumeTiming();
  }
}
BENCHMARK(PackMountIndex)->Unit(benchmark::kMillisecond);

const fs::path& TextPack() {
  static const fs::path path = [] {
    std::string text(kLargeText, '\0');
    // Repeats the alphabet, so the text is the same in every run and contains no zero bytes.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    PackWriter writer;
    writer.AddText("KelvoxWorlds/catalog", text);
    const fs::path file = Scratch() / "text.pack";
    writer.Write(file);
    return file;
  }();
  return path;
}

// The pack's text load: reading the blob, its CRC and the asset, on a pack mounted before each round.
void PackLoadLargeText(benchmark::State& state) {
  auto queue = std::make_shared<CompletionQueue>();
  AssetPacks packs(queue);
  for (auto _ : state) {
    state.PauseTiming();
    // A new mount for each round keeps the load from being answered with the asset of the round
    // before.
    auto pack = MountNow(packs, TextPack());
    state.ResumeTiming();
    benchmark::DoNotOptimize(pack->Load<TextAsset>("KelvoxWorlds/catalog").Get());
    state.PauseTiming();
    pack->Unload(true);
    state.ResumeTiming();
  }
  // Both text benchmarks report bytes for the same 1 MiB per round, so their throughput can be
  // compared directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeText));
}
BENCHMARK(PackLoadLargeText)->Unit(benchmark::kMicrosecond);

// The floor for the line above: the same bytes read from an open file and checksummed.
void RawReadAndCrc(benchmark::State& state) {
  // Opened once before the loop, so the figure contains no cost for opening the file.
  auto file = FileStream::OpenRead(TextPack());
  std::string buffer;
  for (auto _ : state) {
    // Only the first round has to allocate; later ones reuse the capacity, but filling the buffer
    // with zeros is timed in every round.
    buffer.assign(kLargeText, '\0');
    // The previous round left the position at the end of the file, so each round goes back to the
    // last 1 MiB.
    file->Seek(static_cast<int64_t>(file->Length() - static_cast<int64_t>(kLargeText)), SeekOrigin::Begin);
    size_t done = 0;
    // A read may return fewer bytes than asked for, so the loop continues behind those already
    // received until the buffer is full.
    while (done < kLargeText) {
      done += file->Read({reinterpret_cast<uint8_t*>(buffer.data()) + done, kLargeText - done});
    }
    benchmark::DoNotOptimize(::crc32(0L, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(buffer.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeText));
}
BENCHMARK(RawReadAndCrc)->Unit(benchmark::kMicrosecond);

}  // namespace
