// The actor registry on the world-map bench map: the late tick with 500 actors running along the ground or
// standing, labels on screen, and the event bursts a crowd brings (moves, a warp's adds and removes, moves of
// actors the registry does not know). The frame budgets are in the benchmark list.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "online/actors/OnlineActors.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiDocument.h"
#include "protocol/OnlineSession.Shared.h"
#include "protocol/OnlineSession.h"
#include "support/AllocationCounter.h"
#include "support/WorldBenchMap.h"
#include "world/WorldWalker.h"

namespace {

namespace fs = std::filesystem;
using namespace Kelvox;
using Network::OnlineActors;
using Network::WorldEvent;
using Network::WorldKind;
using Platform::Vec3;

constexpr int kActors = 500;
constexpr int32_t kRace = 101;
constexpr double kFrame = 1.0 / 60;

void Write(const fs::path& path, const nlohmann::json& json) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << json.dump();
}

// The map, a walker, a camera over the crowd's square, a document with the label layer, and one race with a
// model of one renderer and the clips a crowd plays.
struct Crowd {
  Crowd() {
    const fs::path resources = map.Resources();
    for (const auto& [name, length, loop] :
         std::vector<std::tuple<const char*, double, bool>>{{"idle", 2, true}, {"move", 1, true}, {"walk", 1.2, true},
                                                            {"attack", 0.75, false}, {"dead", 1.5, false}}) {
      Write(resources / "Bench" / fmt::format("{}.clip.json", name), {{"length", length}, {"loop", loop}});
    }
    Write(resources / "Bench" / "wolf.mesh.json", {{"vertices", {-0.5, 0, -1, 0.5, 1.2, 1}}});
    Write(resources / "Bench" / "wolf.template.json",
          {{"name", "Wolf"},
           {"components",
            {{{"type", "MeshFilter"}, {"fields", {{"mesh", "Bench/wolf"}}}}, {{"type", "MeshRenderer"}}}}});
    Write(resources / "KelvoxActors.json",
          {{"entries",
            {{{"race", kRace}, {"level", 9}, {"model", "Bench/wolf"}, {"idle", "Bench/idle"}, {"move", "Bench/move"},
              {"walk", "Bench/walk"}, {"attack", "Bench/attack"}, {"dead", "Bench/dead"}}}}});

    auto& scenes = map.runtime->Get<Platform::SceneManager>();
    root = &scenes.CreateObject("Crowd");
    walker = &scenes.ActiveScene().CreateObject("Walker", root).AddComponent<World::WorldWalker>();
    walker->SetEnabled(false);
    Platform::SceneObject& eye = scenes.ActiveScene().CreateObject("Main Camera", root);
    eye.SetPosition({300, 14, 284});
    eye.SetRotation(Platform::Quat::LookRotation(Vec3{300, 2, 310} - eye.Position()));
    eye.AddComponent<Platform::Camera>().SetMain(true);
    document = &scenes.ActiveScene().CreateObject("Document", root).AddComponent<Platform::UiDocument>();
    for (std::string_view name : {OnlineActors::LabelsName, OnlineActors::BoardName, OnlineActors::HealthName,
                                  OnlineActors::TitleName, OnlineActors::DialogName, OnlineActors::ChoicesName,
                                  OnlineActors::TextName}) {
      document->Root().Add<Platform::Element>(std::string(name));
    }
    for (std::string_view name : {OnlineActors::CloseTargetName, OnlineActors::CloseQuestName}) {
      document->Root().Add<Platform::Button>().SetName(std::string(name));
    }
    map.runtime->Step(kFrame);
    actors = std::make_unique<OnlineActors>(document->Root(), *map.plain, *walker, session, 1);
  }
  // The bench map is the process's one scene: what the crowd added leaves with it.
  ~Crowd() {
    actors.reset();
    root->Destroy();
    map.runtime->Step(kFrame);
  }

  static WorldEvent At(WorldKind kind, uint32_t vid, float x, float z) {
    WorldEvent event;
    event.Kind = kind;
    event.Vid = vid;
    event.X = static_cast<int32_t>(x * 100);
    event.Y = static_cast<int32_t>(z * 100);
    return event;
  }
  // Actor i stands on a grid of 25 × 20 around (300, 300), 1 apart.
  static Vec3 Place(int i) { return {288 + static_cast<float>(i % 25), 0, 300 + static_cast<float>(i / 25)}; }
  static WorldEvent AddOf(int i, uint32_t vid) {
    const Vec3 at = Place(i);
    WorldEvent event = At(WorldKind::Add, vid, at.x, at.z);
    event.Race = kRace;
    return event;
  }
  void Populate(uint32_t firstVid = 1000) {
    for (int i = 0; i < kActors; ++i) actors->Receive(AddOf(i, firstVid + static_cast<uint32_t>(i)));
  }
  // Every actor sets off on a long run, 0.5 along x.
  void SetOff(float offset) {
    for (int i = 0; i < kActors; ++i) {
      const Vec3 at = Place(i);
      WorldEvent move = At(WorldKind::Move, 1000 + static_cast<uint32_t>(i), at.x + offset, at.z);
      move.Duration = 12000;
      actors->Receive(move);
    }
  }
  void Frame() {
    map.runtime->Step(kFrame);
    actors->Tick(true);
  }

  Bench::WorldBenchMap& map = Bench::WorldBenchMap::Shared();
  std::shared_ptr<Network::OnlineSession::Shared> shared = std::make_shared<Network::OnlineSession::Shared>();
  Network::OnlineSession session{shared};
  Platform::SceneObject* root = nullptr;
  World::WorldWalker* walker = nullptr;
  Platform::UiDocument* document = nullptr;
  std::unique_ptr<OnlineActors> actors;
};

size_t ShownLabels(const Crowd& crowd) {
  size_t shown = 0;
  for (const Platform::Element* label : crowd.actors->Labels()->Children()) {
    shown += label->InlineStyle().display == Platform::Display::Flex ? 1 : 0;
  }
  return shown;
}

// Only the registry's tick is timed; the runtime's frame (which advances the clips) runs outside the clock.
void TickFrames(benchmark::State& state, Crowd& crowd) {
  uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    crowd.map.runtime->Step(kFrame);
    state.ResumeTiming();
    const uint64_t before = Bench::AllocationCount();
    crowd.actors->Tick(true);
    allocations += Bench::AllocationCount() - before;
  }
  state.counters["allocations/tick"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["labels shown"] = static_cast<double>(ShownLabels(crowd));
}

void BM_TickMovingCrowd(benchmark::State& state) {
  Crowd crowd;
  crowd.Populate();
  crowd.SetOff(0.5f);
  for (int i = 0; i < 3; ++i) crowd.Frame();  // clips and labels settle
  TickFrames(state, crowd);
  if (crowd.actors->At(0)->End <= 0) state.SkipWithError("the crowd stopped moving within the run");
}
BENCHMARK(BM_TickMovingCrowd)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_TickStandingCrowd(benchmark::State& state) {
  Crowd crowd;
  crowd.Populate();
  for (int i = 0; i < 3; ++i) crowd.Frame();
  TickFrames(state, crowd);
}
BENCHMARK(BM_TickStandingCrowd)->Unit(benchmark::kMicrosecond);

// 1,000 moves over the crowd in one frame's events.
void BM_ReceiveMoves(benchmark::State& state) {
  Crowd crowd;
  crowd.Populate();
  std::vector<WorldEvent> moves;
  for (int i = 0; i < 1000; ++i) {
    const Vec3 at = Crowd::Place(i % kActors);
    moves.push_back(Crowd::At(WorldKind::Move, 1000 + static_cast<uint32_t>(i % kActors), at.x + 0.4f, at.z));
  }
  for (auto _ : state) {
    for (const WorldEvent& move : moves) crowd.actors->Receive(move);
  }
}
BENCHMARK(BM_ReceiveMoves)->Unit(benchmark::kMicrosecond);

// 10,000 moves of vids the registry does not hold.
void BM_ReceiveUnknownMoves(benchmark::State& state) {
  Crowd crowd;
  crowd.Populate();
  std::vector<WorldEvent> moves;
  for (int i = 0; i < 10000; ++i) moves.push_back(Crowd::At(WorldKind::Move, 900000 + static_cast<uint32_t>(i), 300, 300));
  for (auto _ : state) {
    for (const WorldEvent& move : moves) crowd.actors->Receive(move);
  }
}
BENCHMARK(BM_ReceiveUnknownMoves)->Unit(benchmark::kMicrosecond);

// The crowd after a warp: 200 adds into a registry that holds 300, then their 200 removes, each burst timed
// alone.
void BM_ReceiveAdds(benchmark::State& state) {
  Crowd crowd;
  for (int i = 0; i < 300; ++i) crowd.actors->Receive(Crowd::AddOf(i, 1000 + static_cast<uint32_t>(i)));
  for (auto _ : state) {
    for (int i = 300; i < kActors; ++i) crowd.actors->Receive(Crowd::AddOf(i, 1000 + static_cast<uint32_t>(i)));
    state.PauseTiming();
    for (int i = 300; i < kActors; ++i) crowd.actors->Receive(Crowd::At(WorldKind::Remove, 1000 + static_cast<uint32_t>(i), 0, 0));
    crowd.map.runtime->Step(kFrame);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReceiveAdds)->Unit(benchmark::kMicrosecond);

void BM_ReceiveRemoves(benchmark::State& state) {
  Crowd crowd;
  for (int i = 0; i < 300; ++i) crowd.actors->Receive(Crowd::AddOf(i, 1000 + static_cast<uint32_t>(i)));
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 300; i < kActors; ++i) crowd.actors->Receive(Crowd::AddOf(i, 1000 + static_cast<uint32_t>(i)));
    state.ResumeTiming();
    for (int i = 300; i < kActors; ++i) crowd.actors->Receive(Crowd::At(WorldKind::Remove, 1000 + static_cast<uint32_t>(i), 0, 0));
    state.PauseTiming();
    crowd.map.runtime->Step(kFrame);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReceiveRemoves)->Unit(benchmark::kMicrosecond);

}  // namespace
