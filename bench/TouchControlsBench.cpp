// The touch HUD's per-frame paths on a UI tree of about 2,000 elements (the HUD and its document plus twenty
// windows of buttons): picking the element under a touch, reading a frame of 10 touches of which 2 begin (each
// begin picks twice: the HUD's own test and the world-blocking test), and laying out with an unchanged safe
// area, which must write no style.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/app/Screen.h"
#include "platform/core/MonotonicClock.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Touchscreen.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiDocument.h"
#include "support/ScratchFolder.h"
#include "world/MobileControls.h"

namespace {

using namespace Kelvox::Platform;
using Kelvox::World::MobileControls;
namespace fs = std::filesystem;

constexpr int kWindows = 20;
constexpr int kButtonsPerWindow = 96;
constexpr int kButtonsPerRow = 24;
constexpr float kScreenHeight = 720;
constexpr Rect kStick{100, 500, 200, 200};
constexpr Rect kAttack{1100, 550, 120, 120};

const fs::path& Scratch() {
  static const Kelvox::Bench::ScratchFolder folder("kelvox-touch-bench");
  return folder.Path();
}

Vec2 ToScreen(Vec2 panel) { return {panel.x, kScreenHeight - panel.y}; }

size_t CountElements(const Element& element) {
  size_t count = 1;
  for (const Element* child : element.PhysicalChildren()) count += CountElements(*child);
  return count;
}

// A runtime with one UI document holding the HUD's document elements, twenty windows of buttons and the HUD.
struct Hud {
  Hud() {
    RuntimeOptions options;
    options.dataFolder = Scratch() / "data";
    options.resourcesFolder = Scratch() / "resources";
    options.clock = &clock;
    runtime = std::make_unique<Runtime>(options);
    runtime->Step(1.0 / 60);
    document = &runtime->Get<SceneManager>().CreateObject("Document").AddComponent<UiDocument>();
    Element& root = document->Root();
    root.SetPicking(PickingMode::Ignore);
    Element& bar = root.Add<Element>("skill-quickbar");
    for (int slot = 0; slot < 8; ++slot) bar.Add<Button>().SetName(fmt::format("slot-{}", slot));
    root.Add<Element>("player-health");
    root.Add<Label>().SetName("controls");
    root.Add<Button>().SetName("toggle");
    root.Add<Button>().SetName("online-toggle");
    for (int w = 0; w < kWindows; ++w) {
      Element& window = root.Add<Element>(fmt::format("window-{}", w));
      const Rect box{static_cast<float>(w % 5) * 256, static_cast<float>(w / 5) * 180, 250, 175};
      window.SetLayout(box);
      for (int b = 0; b < kButtonsPerWindow; ++b) {
        Button& button = window.Add<Button>();
        button.SetLayout(
            {static_cast<float>(b % kButtonsPerRow) * 10, static_cast<float>(b / kButtonsPerRow) * 40, 9, 38});
      }
    }
    controls = std::make_unique<MobileControls>(
        root,
        [this](Vec2 screen) {
          const Element* picked = document->GetPanel().Pick(controls->PanelPoint(screen));
          return picked != nullptr;
        },
        [](MobileControls::Command) {});
    root.Find(MobileControls::StickName)->SetLayout(kStick);
    root.Find(MobileControls::AttackName)->SetLayout(kAttack);
    controls->SetWorld(true);
    runtime->Step(1.0 / 60);
    elements = CountElements(root);
  }
  ~Hud() {
    controls.reset();
    runtime.reset();
  }

  Touchscreen& Touches() { return runtime->Get<InputSystem>().Touches(); }

  ManualClock clock;
  std::unique_ptr<Runtime> runtime;
  UiDocument* document = nullptr;
  std::unique_ptr<MobileControls> controls;
  size_t elements = 0;
};

void BM_TouchPick(benchmark::State& state) {
  Hud hud;
  Panel& panel = hud.document->GetPanel();
  std::mt19937 random(11);
  std::uniform_real_distribution<float> x(0, 1280);
  std::uniform_real_distribution<float> y(0, 720);
  std::vector<Vec2> points(1024);
  for (Vec2& p : points) p = {x(random), y(random)};
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(panel.Pick(points[i++ % points.size()]));
  state.counters["elements"] = static_cast<double>(hud.elements);
}
BENCHMARK(BM_TouchPick)->Unit(benchmark::kMicrosecond);

// Six touches stay down (stick, attack, two pinching world fingers, two that own nothing) and move every frame;
// each frame two new touches begin at random points and the previous frame's two end: ten touches a frame.
void BM_TouchRead(benchmark::State& state) {
  Hud hud;
  Touchscreen& touches = hud.Touches();
  std::vector<int32_t> held;
  const std::vector<Vec2> starts{kStick.Center(), kAttack.Center(), {600, 300}, {760, 300}, {900, 420}, {950, 420}};
  for (Vec2 start : starts) held.push_back(touches.Begin(ToScreen(start)));
  hud.runtime->Step(1.0 / 60);
  hud.controls->Read(true);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> x(0, 1280);
  std::uniform_real_distribution<float> y(0, 720);
  std::vector<int32_t> fresh;
  int64_t frame = 0;
  int64_t taps = 0;
  for (auto _ : state) {
    const float wobble = (frame++ % 2 == 0) ? 3.0f : -3.0f;
    for (size_t t = 0; t < held.size(); ++t) {
      const Vec2 start = starts[t];
      touches.Move(held[t], ToScreen({start.x + (t == 0 ? 40 : wobble), start.y + wobble}));
    }
    for (int32_t id : fresh) touches.End(id);
    fresh = {touches.Begin(ToScreen({x(random), y(random)})), touches.Begin(ToScreen({x(random), y(random)}))};
    hud.runtime->Step(1.0 / 60);
    const auto begin = std::chrono::steady_clock::now();
    const MobileControls::Frame read = hud.controls->Read(true);
    const auto end = std::chrono::steady_clock::now();
    taps += read.Tap.has_value() ? 1 : 0;
    benchmark::DoNotOptimize(read);
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
  state.counters["touches"] = static_cast<double>(hud.Touches().ActiveTouches().size());
  state.counters["elements"] = static_cast<double>(hud.elements);
  benchmark::DoNotOptimize(taps);
}
BENCHMARK(BM_TouchRead)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TouchLayoutUnchanged(benchmark::State& state) {
  Hud hud;
  hud.runtime->Get<Screen>().SetSafeArea({44, 21, 1180, 680});
  hud.runtime->Step(1.0 / 60);
  hud.controls->Layout();
  Element& safe = *hud.document->Root().Find(MobileControls::SafeName);
  // Any write during the loop would overwrite this mark with the computed inset.
  safe.InlineStyle().left = Length::Px(-1);
  for (auto _ : state) hud.controls->Layout();
  if (safe.InlineStyle().left != Length::Px(-1)) state.SkipWithError("an unchanged safe area wrote the style");
}
BENCHMARK(BM_TouchLayoutUnchanged)->Unit(benchmark::kNanosecond);

}  // namespace
