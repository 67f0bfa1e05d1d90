// The buff bar on the frame path: a world event of another kind (the shell hands every event to the bar) and a
// tick between refreshes, each beside an empty virtual call of the same shape; and a full refresh of 40 affects
// with 3 bonus lines each, beside a bare loop making the same 120 bonus wordings and 40 clock texts. Frames
// advance the runtime's frame clock directly, so only the bar's calls are timed.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "content/OriginalItemInfo.h"
#include "online/shell/OnlineAffects.h"
#include "platform/core/Log.h"
#include "platform/core/MonotonicClock.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/UiDocument.h"
#include "support/AllocationCounter.h"
#include "support/EmptyFramePeer.h"
#include "support/ScratchFolder.h"

namespace {

using namespace Kelvox::Platform;
using Kelvox::Network::OnlineAffects;
using Kelvox::Network::OriginalItemInfo;
using Kelvox::Network::WorldEvent;
using Kelvox::Network::WorldKind;
namespace fs = std::filesystem;

constexpr int kAffects = 40;
constexpr int kFirstType = 200;
// Three points worded through the item catalog, each its own bonus type.
constexpr std::array<int32_t, 3> kPoints{6, 37, 63};
constexpr double kFrame = 1.0 / 60;
constexpr uint32_t kOwnVid = 9;

const fs::path& Scratch() {
  static const Kelvox::Bench::ScratchFolder folder("kelvox-affects-bench");
  return folder.Path();
}

void WriteJson(const fs::path& file, const nlohmann::json& value) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << value.dump();
}

// The affect catalog, one icon's texture and the item catalog's wording of the three bonus types.
void WriteContent(const fs::path& resources) {
  nlohmann::json affects = nlohmann::json::array();
  for (int i = 0; i < kAffects; ++i) {
    affects.push_back({{"type", kFirstType + i}, {"name", fmt::format("Efect de probă {}", i)}, {"icon", "bench"}});
  }
  WriteJson(resources / "KelvoxAffects/catalog.json", {{"affects", affects}});
  WriteJson(resources / "KelvoxAffects/bench.texture.json", {{"width", 32}, {"height", 32}});
  nlohmann::json applies = nlohmann::json::array();
  for (const int32_t point : kPoints) {
    applies.push_back({{"id", OnlineAffects::BonusTypeOf(point)}, {"text", "Bonus de probă +%d"}});
  }
  WriteJson(resources / "KelvoxItems/catalog.json", {{"items", nlohmann::json::array()}, {"applies", applies}});
}

struct Bar {
  Bar() {
    Log::SetEchoToStderr(false);
    WriteContent(Scratch() / "resources");
    RuntimeOptions options;
    options.dataFolder = Scratch() / "data";
    options.resourcesFolder = Scratch() / "resources";
    options.clock = &clock;
    runtime = std::make_unique<Runtime>(options);
    runtime->Step(kFrame);
    time = &runtime->Get<FrameTime>();
    Element& root = runtime->Get<SceneManager>().CreateObject("HUD").AddComponent<UiDocument>().Root();
    affects = std::make_unique<OnlineAffects>(root);
    WorldEvent event;
    event.Kind = WorldKind::AffectAdd;
    for (int i = 0; i < kAffects; ++i) {
      for (const int32_t point : kPoints) {
        event.Type = kFirstType + i;
        event.X = point;
        event.Value = 10 + i;
        event.Duration = 3600 + 60 * i;
        affects->Receive(event, kOwnVid);
      }
    }
  }
  ~Bar() {
    affects.reset();
    runtime.reset();
  }

  ManualClock clock;
  std::unique_ptr<Runtime> runtime;
  FrameTime* time = nullptr;
  std::unique_ptr<OnlineAffects> affects;
};

// Behind an opaque pointer as well, so not even the one implementation in the program can be assumed.
Kelvox::Bench::FramePeer& OpaquePeer() {
  Kelvox::Bench::FramePeer* pointer = &Kelvox::Bench::EmptyFramePeer();
  benchmark::DoNotOptimize(pointer);
  return *pointer;
}

void CountAllocations(benchmark::State& state, uint64_t before) {
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(Kelvox::Bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

WorldEvent MoveEvent() {
  WorldEvent event;
  event.Kind = WorldKind::Move;
  event.Vid = 4242;
  event.X = 100;
  event.Y = 200;
  return event;
}

void BM_AffectsReceiveOtherEvent(benchmark::State& state) {
  Bar bar;
  const WorldEvent event = MoveEvent();
  const uint64_t before = Kelvox::Bench::AllocationCount();
  for (auto _ : state) {
    bar.affects->Receive(event, kOwnVid);
    benchmark::ClobberMemory();
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_AffectsReceiveOtherEvent);

void BM_EmptyVirtualReceive(benchmark::State& state) {
  Kelvox::Bench::FramePeer& peer = OpaquePeer();
  const WorldEvent event = MoveEvent();
  for (auto _ : state) {
    peer.Receive(event, kOwnVid);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EmptyVirtualReceive);

void BM_AffectsIdleTick(benchmark::State& state) {
  Bar bar;
  // One refresh now; the frame clock then stands still, so every timed tick falls between refreshes.
  bar.affects->Tick();
  const uint64_t before = Kelvox::Bench::AllocationCount();
  for (auto _ : state) {
    bar.affects->Tick();
    benchmark::ClobberMemory();
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_AffectsIdleTick);

void BM_EmptyVirtualTick(benchmark::State& state) {
  Kelvox::Bench::FramePeer& peer = OpaquePeer();
  for (auto _ : state) {
    peer.Tick();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EmptyVirtualTick);

void BM_AffectsRefresh40x3(benchmark::State& state) {
  Bar bar;
  for (auto _ : state) {
    bar.time->BeginFrame(OnlineAffects::RefreshSeconds);
    const auto begin = std::chrono::steady_clock::now();
    bar.affects->Tick();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
}
BENCHMARK(BM_AffectsRefresh40x3)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The work a refresh cannot avoid: each bonus line worded once and each clock written once.
void BM_BareWordingLoop40x3(benchmark::State& state) {
  Bar bar;
  const OriginalItemInfo& items = OriginalItemInfo::Instance();
  for (auto _ : state) {
    bar.time->BeginFrame(OnlineAffects::RefreshSeconds);
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kAffects; ++i) {
      for (const int32_t point : kPoints) {
        std::string line = items.ApplyText(OnlineAffects::BonusTypeOf(point), 10 + i);
        benchmark::DoNotOptimize(line);
      }
      const int64_t seconds = 3600 + 60 * i - static_cast<int64_t>(bar.time->UnscaledTime());
      std::string clock = fmt::format("{}m {}s", seconds / 60, seconds % 60);
      benchmark::DoNotOptimize(clock);
    }
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
}
BENCHMARK(BM_BareWordingLoop40x3)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
