// The HUD gauges' per-frame tick over 100 gauges (life, mana, experience, target and skill bars of a busy screen):
// while they animate (each re-armed with a loss or a gain as soon as it settles, so every timed tick has work) and
// once settled, when a tick must write no style. Frames advance the runtime's frame clock directly, so only the
// ticks are timed.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "online/shell/MobileGauge.h"
#include "platform/core/MonotonicClock.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiDocument.h"
#include "support/ScratchFolder.h"

namespace {

using namespace Kelvox::Platform;
using Kelvox::Network::MobileGauge;
namespace fs = std::filesystem;

constexpr int kGauges = 100;
constexpr double kFrame = 1.0 / 60;
constexpr int64_t kMax = 10'000;

const fs::path& Scratch() {
  static const Kelvox::Bench::ScratchFolder folder("kelvox-gauge-bench");
  return folder.Path();
}

struct Gauges {
  Gauges() {
    RuntimeOptions options;
    options.dataFolder = Scratch() / "data";
    options.resourcesFolder = Scratch() / "resources";
    options.clock = &clock;
    runtime = std::make_unique<Runtime>(options);
    runtime->Step(kFrame);
    time = &runtime->Get<FrameTime>();
    Element& root = runtime->Get<SceneManager>().CreateObject("HUD").AddComponent<UiDocument>().Root();
    for (int i = 0; i < kGauges; ++i) {
      Element& bar = root.Add<Element>(fmt::format("bar-{}", i));
      Element& fill = bar.Add<Element>(fmt::format("fill-{}", i));
      gauges.push_back(std::make_unique<MobileGauge>(fill, fmt::format("trail-{}", i)));
      gauges.back()->Set(kMax, kMax, true);
    }
  }
  ~Gauges() {
    gauges.clear();
    runtime.reset();
  }

  void NextFrame() const { time->BeginFrame(kFrame); }
  static bool Settled(const MobileGauge& gauge) {
    return gauge.Displayed() == gauge.Target() && gauge.Trailing() == gauge.Target();
  }

  ManualClock clock;
  std::unique_ptr<Runtime> runtime;
  FrameTime* time = nullptr;
  std::vector<std::unique_ptr<MobileGauge>> gauges;
};

void BM_GaugeTickAnimating(benchmark::State& state) {
  Gauges hud;
  // Staggered losses of different sizes, so the gauges are in every phase (easing, holding, draining) at once.
  for (int i = 0; i < kGauges; ++i) hud.gauges[i]->Set(kMax * (i % 10) / 10, kMax, false);
  std::vector<bool> low(kGauges, true);
  int64_t rearmed = 0;
  for (auto _ : state) {
    hud.NextFrame();
    for (int i = 0; i < kGauges; ++i) {
      if (!Gauges::Settled(*hud.gauges[i])) continue;
      low[i] = !low[i];
      hud.gauges[i]->Set(low[i] ? kMax / 4 + i : kMax - i, kMax, false);
      ++rearmed;
    }
    const auto begin = std::chrono::steady_clock::now();
    for (const auto& gauge : hud.gauges) gauge->Tick();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
  state.counters["per_gauge"] = benchmark::Counter(static_cast<double>(kGauges),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
  state.counters["rearmed"] = static_cast<double>(rearmed);
}
BENCHMARK(BM_GaugeTickAnimating)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GaugeTickSettled(benchmark::State& state) {
  Gauges hud;
  // Any write during the loop would overwrite these marks with the drawn widths.
  for (const auto& gauge : hud.gauges) {
    gauge->Fill()->InlineStyle().width = Length::Px(-1);
    gauge->Trail()->InlineStyle().width = Length::Px(-1);
  }
  for (auto _ : state) {
    hud.NextFrame();
    for (const auto& gauge : hud.gauges) gauge->Tick();
  }
  for (const auto& gauge : hud.gauges) {
    if (gauge->Fill()->InlineStyle().width != Length::Px(-1) || gauge->Trail()->InlineStyle().width != Length::Px(-1)) {
      state.SkipWithError("a settled gauge wrote its style");
      break;
    }
  }
  state.counters["per_gauge"] = benchmark::Counter(static_cast<double>(kGauges),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_GaugeTickSettled)->Unit(benchmark::kNanosecond);

}  // namespace
