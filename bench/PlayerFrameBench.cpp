// The local player's frame on the world benchmarks' map with its 200 colliders, crates around the player: the input
// router with the touch HUD read, the movement tick and the camera with its sphere cast, as one runtime frame;
// and a walk move after a frame hitch against its own walkability probes, measured side by side.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "content/GameText.h"
#include "platform/animation/Animator.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/physics/CharacterController.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Element.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiDocument.h"
#include "support/WorldBenchMap.h"
#include "world/MapPicker.h"
#include "world/WarriorPlayer.h"
#include "world/WarriorStrike.h"
#include "world/WorldWalker.h"

namespace {

using Kelvox::Bench::WorldBenchMap;
using namespace Kelvox::Platform;
using namespace Kelvox::World;

constexpr Vec3 kPlayerAt = WorldBenchMap::CratesAround;
// A move after a hitch of a third of a second at the run speed: 4 units, 16 probes.
constexpr float kHitchStep = 1.0f / 3;
constexpr float kHitchSpeed = 12;

struct PlayerScene {
  PlayerScene() : map(WorldBenchMap::Shared()) {
    Runtime& runtime = *map.runtime;
    runtime.Get<Preferences>().SetString(Kelvox::Network::GameText::PreferenceKey(), "en");
    SceneManager& scenes = runtime.Get<SceneManager>();
    map.AddCrates();
    std::mt19937 random(17);

    float ground = 0;
    map.plain->TryGetHeight(kPlayerAt, ground);
    SceneObject& player = scenes.CreateObject("Player");
    player.SetPosition(kPlayerAt + Vec3{0, ground, 0});
    player.AddComponent<CharacterController>();
    auto& warrior = player.AddComponent<WarriorPlayer>();
    walker = &player.AddComponent<WorldWalker>();
    SceneObject& model = scenes.ActiveScene().CreateObject("Model", &player);
    model.AddComponent<Animator>();
    auto& strike = model.AddComponent<WarriorStrike>();
    strike.Configure(&player, nullptr, {});
    SceneObject& view = scenes.CreateObject("Main Camera");
    auto& camera = view.AddComponent<Camera>();
    camera.SetMain(true);
    walker->Configure(&view, map.plain, player.Position());
    warrior.Configure(walker, map.plain, &camera, &strike, 6, 12);
    warrior.SeedShake(1);

    SceneObject& ui = scenes.CreateObject("UI");
    Element& root = ui.AddComponent<UiDocument>().Root();
    root.Add<Label>("WASD").SetName("controls");
    root.Add<Element>("player-health");
    auto& picker = ui.AddComponent<MapPicker>();
    picker.Configure(map.plain, walker);
    walker->ConfigureWarriorInput(&picker);
    runtime.Step(1.0 / 60);
    if (picker.TouchControls() == nullptr || walker->Paused()) std::abort();
    picker.TouchControls()->SetWorld(true);

    SceneObject& hitch = scenes.CreateObject("Hitch walker");
    hitch.AddComponent<CharacterController>();
    hitchWalker = &hitch.AddComponent<WorldWalker>();
    hitchWalker->Configure(nullptr, map.plain, {});
    hitchWalker->SetEnabled(false);
    std::uniform_real_distribution<float> anywhere(8, 1016);
    std::uniform_real_distribution<float> heading(0, 6.2831853f);
    for (int i = 0; i < 1024; ++i) {
      Vec3 start{anywhere(random), 0, anywhere(random)};
      map.plain->TryGetHeight(start, start.y);
      const float a = heading(random);
      hitches.push_back({start, Vec3{std::cos(a), 0, std::sin(a)} * kHitchSpeed});
    }
  }

  struct Hitch {
    Vec3 start;
    Vec3 velocity;
  };
  WorldBenchMap& map;
  WorldWalker* walker = nullptr;
  WorldWalker* hitchWalker = nullptr;
  std::vector<Hitch> hitches;
};

PlayerScene& Scene() {
  static PlayerScene scene;
  return scene;
}

// W held and the right button dragging the mouse sideways: the player walks a small circle while the camera
// orbits, so the sphere cast meets the crates now and then.
void BM_PlayerFrame(benchmark::State& state) {
  PlayerScene& scene = Scene();
  Runtime& runtime = *scene.map.runtime;
  InputSystem& input = runtime.Get<InputSystem>();
  input.CurrentKeyboard()->Press(Key::W);
  input.CurrentMouse()->SetButton(MouseButton::Right, true);
  float x = 400;
  for (auto _ : state) {
    x = x > 900 ? 400 : x + 20;
    input.CurrentMouse()->MoveTo({x, 300});
    runtime.Step(1.0 / 60);
  }
  input.CurrentKeyboard()->Release(Key::W);
  input.CurrentMouse()->SetButton(MouseButton::Right, false);
  runtime.Step(1.0 / 60);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond);

void BM_MoveOnMapAfterHitch(benchmark::State& state) {
  PlayerScene& scene = Scene();
  SceneObject& object = scene.hitchWalker->Object();
  size_t i = 0;
  for (auto _ : state) {
    const PlayerScene::Hitch& hitch = scene.hitches[i];
    object.SetPosition(hitch.start);
    benchmark::DoNotOptimize(scene.hitchWalker->MoveOnMap(hitch.velocity, kHitchStep));
    i = (i + 1) & (scene.hitches.size() - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveOnMapAfterHitch);

// The same moves' probes alone: what the walk costs before the controller moves.
void BM_MoveOnMapProbesAlone(benchmark::State& state) {
  PlayerScene& scene = Scene();
  SceneObject& object = scene.hitchWalker->Object();
  WorldMap& map = *scene.map.plain;
  size_t i = 0;
  for (auto _ : state) {
    const PlayerScene::Hitch& hitch = scene.hitches[i];
    object.SetPosition(hitch.start);
    const Vec3 d = hitch.velocity * kHitchStep;
    const auto count = static_cast<int>(std::ceil(d.Magnitude() / WorldWalker::SubStepLength));
    int walked = 0;
    for (int k = 1; k <= count && map.CanWalk(object.Position() + d * (static_cast<float>(k) / count)); ++k) {
      walked = k;
    }
    benchmark::DoNotOptimize(walked);
    i = (i + 1) & (scene.hitches.size() - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveOnMapProbesAlone);

}  // namespace
