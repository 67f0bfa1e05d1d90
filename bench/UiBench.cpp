// The UI tree's hot paths on a 5,000-element tree of depth 12: picking, a pointer press through every level, and
// the UI update with scheduled items and geometry changes; the update of an unchanged tree must not grow with it.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"

namespace {

using namespace Kelvox::Platform;

// A Tree fills a Panel with nested containers and buttons and keeps plain pointers to them, which
// the benchmarks use to pick targets, move leaves and count elements. The Panel owns the elements,
// and nothing is removed during a run, so the pointers stay valid. Random points come from a fixed
// seed and are drawn before the timed loop, so every run picks the same ones.
constexpr int Depth = 12;

// Windows in a grid, each a chain of `Depth` nested containers holding `leaves` buttons per level.
struct Tree {
  explicit Tree(int windows, int leaves) {
    panel.Root().SetPicking(PickingMode::Ignore);
    for (int w = 0; w < windows; ++w) {
      Element* parent = &panel.Root();
      const float x = static_cast<float>(w % 5) * 256;
      // The grid has 20 places, 5 across and 4 down on 1280 × 720; window 20 would lie on window
      // 0.
      const float y = static_cast<float>((w / 5) % 4) * 180;
      Rect box{x, y, 250, 175};
      for (int level = 0; level < Depth; ++level) {
        Element& container = parent->Add<Element>();
        // Each level sits 4 units inside its parent, so the innermost of the 12 is 162 × 87.
        container.SetLayout(level == 0 ? box : Rect{4, 4, box.width - 8, box.height - 8});
        box = container.Layout();
        for (int leaf = 0; leaf < leaves; ++leaf) {
          Button& button = container.Add<Button>();
          button.SetLayout({static_cast<float>(leaf % 5) * 12, static_cast<float>(leaf / 5) * 10, 10, 8});
          all.push_back(&button);
        }
        chain.push_back(&container);
        parent = &container;
      }
    }
    // Handles the changes made while building, so the first timed update does not pay for them.
    panel.Update(0);
  }
  Panel panel;
  std::vector<Element*> chain;
  std::vector<Element*> all;
};

void BM_UiPick(benchmark::State& state) {
  Tree tree(20, 20);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(0, 1280);
  std::uniform_real_distribution<float> y(0, 720);
  std::vector<Vec2> points(1024);
  for (Vec2& p : points) p = {x(random), y(random)};
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(tree.panel.Pick(points[i++ % points.size()]));
  state.counters["elements"] = static_cast<double>(tree.all.size() + tree.chain.size());
}
BENCHMARK(BM_UiPick);

void BM_UiPressThroughDepth(benchmark::State& state) {
  Tree tree(20, 20);
  // The innermost container of the first window. The new target clears its buttons, which end at x
  // 58 and y 38, and still fits inside.
  Element* deepest = tree.chain[Depth - 1];
  Element& target = deepest->Add<Element>();
  target.SetLayout({100, 50, 20, 20});
  Subscriptions hooks;
  int64_t calls = 0;
  // The walk covers the target, its 12 containers and the root. Each gets two handlers per phase
  // for both event types.
  for (Element* e = &target; e != nullptr; e = e->Parent()) {
    for (Phase phase : {Phase::TrickleDown, Phase::TrickleDown, Phase::BubbleUp, Phase::BubbleUp}) {
      hooks += e->On<PointerDownEvent>([&](PointerDownEvent&) { ++calls; }, phase);
      hooks += e->On<PointerUpEvent>([&](PointerUpEvent&) { ++calls; }, phase);
    }
  }
  PointerEvent press;
  // Eleven insets of 4 put the container at (44, 44), so the press lands at (154, 104).
  press.position = target.WorldBound().Center();
  for (auto _ : state) {
    tree.panel.SendPointer(PointerEventType::Down, press);
    tree.panel.SendPointer(PointerEventType::Up, press);
  }
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_UiPressThroughDepth);

void BM_UiUpdateWithWork(benchmark::State& state) {
  Tree tree(20, 20);
  std::vector<ScheduledItem> items;
  int64_t runs = 0;
  for (size_t i = 0; i < 200; ++i) {
    // The largest index is 199 × 17 = 3383, below the 4,800 buttons, so the 200 items sit on
    // different leaves.
    items.push_back(tree.all[i * 17 % tree.all.size()]->Schedule([&] { ++runs; }));
    items.back().Every(0);
  }
  double now = 0;
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (size_t i = 0; i < 50; ++i) {
      // A leaf comes round again after 97 or 47 frames. Neither is a multiple of 3, so its x
      // differs from the one it was given last time.
      Element* leaf = tree.all[(i * 97 + static_cast<size_t>(frame)) % tree.all.size()];
      Rect r = leaf->Layout();
      r.x = static_cast<float>(frame % 3);
      leaf->SetLayout(r);
    }
    tree.panel.Update(now += 0.016);
  }
  benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_UiUpdateWithWork)->Unit(benchmark::kMicrosecond);

// 500 or 5,000 elements, nothing changing: the cost must follow the changes, not the tree.
void BM_UiUpdateUnchanged(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)), 20);
  double now = 0;
  for (auto _ : state) tree.panel.Update(now += 0.016);
  state.counters["elements"] = static_cast<double>(tree.all.size() + tree.chain.size());
}
// 2 windows × 12 levels × 21 elements make 504, and 20 windows make 5,040.
BENCHMARK(BM_UiUpdateUnchanged)->Arg(2)->Arg(20);

}  // namespace
