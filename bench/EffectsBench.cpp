// The world effects of a crowded fight in one frame: 200 skill effects with 4 mesh tracks each, 100 experience
// orbs homing with their trails and 50 target markers, against the same frame without them. Orbs live at most
// 15 s of flight, so they are launched again (outside the timing) before any of them ends.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <memory>
#include <vector>

#include "platform/core/MonotonicClock.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "support/ScratchFolder.h"
#include "world/OriginalExpFlight.h"
#include "world/OriginalSkillEffect.h"
#include "world/OriginalTargetEffect.h"

namespace {

using namespace Kelvox::Platform;
using Kelvox::World::CombatFeedbackData;
using Kelvox::World::OriginalExpFlight;
using Kelvox::World::OriginalSkillEffect;
using Kelvox::World::OriginalTargetEffect;

// Together with two tracks for each target marker this makes 200 * 4 + 50 * 2 = 900 mesh
// renderers.
constexpr int kSkillEffects = 200;
constexpr int kTracksPerEffect = 4;
constexpr int kOrbs = 100;
constexpr int kTargetEffects = 50;
// 600 frames of 1/60 s are 10 s of flight, below the 15 s limit. Raising this count or the frame
// time must keep the product under that limit.
constexpr int kFramesPerLaunch = 600;
constexpr double kFrame = 1.0 / 60;

// The folder is created on the first call and lives until the program exits, so both benchmarks
// use the same one.
const std::filesystem::path& Scratch() {
  static const Kelvox::Bench::ScratchFolder folder("kelvox-effects-bench");
  return folder.Path();
}

// Meshes, textures and flight data are built once and shared by reference, so the number of
// effects adds scene objects and tracks but no further mesh or texture data.
struct Content {
  Content() {
    for (int i = 0; i < 8; ++i) {
      // The half side grows from 0.1 to 0.8, which gives eight different quads with sides from 0.2
      // to 1.6.
      const float half = 0.1f * static_cast<float>(i + 1);
      frames.push_back(AssetRef<Mesh>(std::make_shared<Mesh>(
          std::vector<Vec3>{{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}},
          std::vector<uint32_t>{0, 1, 2, 0, 2, 3})));
    }
    for (int i = 0; i < 4; ++i) textures.push_back(AssetRef<Texture2D>(std::make_shared<Texture2D>(64, 64)));
    auto data = std::make_shared<CombatFeedbackData>();
    data->flight.InitialVelocity = 300;
    data->flight.ConeAngle = 30;
    data->flight.HomingStartTime = 0.2f;
    data->flight.HomingMaxAngle = 2;
    data->flight.BombRange = 50;
    data->flight.Range = 1e7f;
    data->flight.TailLength = 0.5f;
    data->flight.TailSize = 10;
    data->flight.Period = 0.4f;
    data->flight.Amplitude = 20;
    data->flight.angularVelocity = 180;
    feedback = AssetRef<CombatFeedbackData>(data);
  }
  std::vector<AssetRef<Mesh>> frames;
  std::vector<AssetRef<Texture2D>> textures;
  AssetRef<CombatFeedbackData> feedback;
};

// Returns only the renderer; callers reach the filter through the renderer's object, so both
// components must stay on the same object.
MeshRenderer& Drawn(SceneObject& parent, int index) {
  SceneObject& object = parent.OwnerScene().CreateObject(fmt::format("track {}", index), &parent);
  object.AddComponent<MeshFilter>();
  return object.AddComponent<MeshRenderer>();
}

void AddSkillEffect(SceneManager& scenes, const Content& content, int index) {
  SceneObject& object = scenes.CreateObject(fmt::format("skill effect {}", index));
  // Lays the effects out 20 to a row: index 47 stands at x = 7, z = 2. The division is meant to be
  // a whole-number one, hence the cast around its result.
  object.SetPosition({static_cast<float>(index % 20), 0, static_cast<float>(index / 20)});
  std::vector<OriginalSkillEffect::MeshTrack> tracks;
  for (int t = 0; t < kTracksPerEffect; ++t) {
    MeshRenderer& renderer = Drawn(object, t);
    OriginalSkillEffect::MeshTrack track;
    track.filter = renderer.Object().GetComponent<MeshFilter>();
    track.renderer = &renderer;
    track.frames = content.frames;
    // Eight values, one for each of the eight mesh frames in Content; keep the two lists the same
    // length.
    track.visibility = {1, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f};
    track.textures = content.textures;
    // Eight frames at 0.05 and four textures at 0.1 both add up to 0.4. At 60 frames a second a
    // mesh frame lasts about three runtime frames, so some frames change the mesh and others do
    // not.
    track.frameDelay = 0.05f;
    track.textureDelay = 0.1f;
    track.loop = true;
    // The four tracks get the types 0, 1, 2 and 0, so every effect mixes all three.
    track.billboardType = t % 3;
    // Rises from 0 to 1 by 0.25, stays there until 2 and falls back to 0 at 3. The outer tangents
    // match those slopes: 1 / 0.25 = 4 going up and -1 coming down.
    track.alpha = AnimationCurve({{0, 0, 4, 4}, {0.25f, 1, 0, 0}, {2, 1, 0, 0}, {3, 0, -1, -1}});
    tracks.push_back(std::move(track));
  }
  auto& effect = object.AddComponent<OriginalSkillEffect>();
  effect.meshes = std::move(tracks);
  // The motion drives a child object of its own, so the mesh tracks beside it are not its
  // children. Its last key repeats the values of the first.
  effect.motions.push_back({&object.OwnerScene().CreateObject("moved", &object),
                            {{0, 0, 0, 0}, {0.5f, 0, 1, 0}, {1, 0, 0, 0}}});
  effect.SetPersistent(true);
}

// No position is set, so all the markers share one place; only their number matters to the
// measurement.
void AddTargetEffect(SceneManager& scenes, const Content& content, int index) {
  SceneObject& object = scenes.CreateObject(fmt::format("target mark {}", index));
  auto& effect = object.AddComponent<OriginalTargetEffect>();
  for (int t = 0; t < 2; ++t) {
    MeshRenderer& renderer = Drawn(object, t);
    effect.tracks.push_back({renderer.Object().GetComponent<MeshFilter>(), &renderer, content.frames, {1, 0.5f},
                             Color::White()});
  }
}

// Expects the orbs of the previous launch to be gone, since it adds 100 more each time. The
// starting points form a 10 × 10 grid at height 1, so orb 37 starts at (7, 1, 3).
void Launch(SceneManager& scenes, const Content& content, SceneObject& target, Random& random) {
  for (int i = 0; i < kOrbs; ++i) {
    SceneObject& object = scenes.CreateObject("exp orb");
    object.SetPosition({static_cast<float>(i % 10), 1, static_cast<float>(i / 10)});
    object.AddComponent<OriginalExpFlight>().Initialize(content.feedback, target, Vec3{0, 1, 0}, random);
  }
}

void Effects(benchmark::State& state, bool withEffects) {
  ManualClock clock;
  RuntimeOptions options;
  options.dataFolder = Scratch() / "runtime";
  options.clock = &clock;
  Runtime runtime(options);
  auto& scenes = runtime.Get<SceneManager>();
  runtime.Boot();
  const Content content;
  // The fixed seed gives every run the same starting sequence, so the flights do not add
  // differences between runs.
  Random random(42);
  SceneObject& camera = scenes.CreateObject("camera");
  camera.SetRotation(Quat::Euler(20, 45, 0));
  camera.AddComponent<Camera>().SetMain(true);
  // Far enough that no orb arrives within a launch.
  SceneObject& target = scenes.CreateObject("player");
  target.SetPosition({400, 0, 400});
  if (withEffects) {
    for (int i = 0; i < kSkillEffects; ++i) AddSkillEffect(scenes, content, i);
    for (int i = 0; i < kTargetEffects; ++i) AddTargetEffect(scenes, content, i);
  }
  int frames = 0;
  for (auto _ : state) {
    // True on the first timed frame and then on every 600th, so the loop never starts without
    // orbs. The baseline stops at the first condition and never pauses the timer.
    if (withEffects && frames++ % kFramesPerLaunch == 0) {
      state.PauseTiming();
      for (OriginalExpFlight* orb : scenes.ActiveScene().FindAll<OriginalExpFlight>()) orb->Object().Destroy();
      // The two steps of zero length keep the frame work that follows destroying the old orbs and
      // creating the new ones out of the timing, without using up flight time.
      runtime.Step(0);
      Launch(scenes, content, target, random);
      runtime.Step(0);
      state.ResumeTiming();
    }
    runtime.Step(kFrame);
  }
  // Shows whether the load held to the end: 100 with effects means no orb of the last launch ended
  // early, and the baseline reports 0.
  state.counters["orbs"] = static_cast<double>(scenes.ActiveScene().FindAll<OriginalExpFlight>().size());
}

void BM_EffectsFrame(benchmark::State& state) { Effects(state, true); }
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMicrosecond);

// The same runtime frame with no effects: what the frame costs without them.
void BM_EffectsFrameBaseline(benchmark::State& state) { Effects(state, false); }
BENCHMARK(BM_EffectsFrameBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
