// The map audio's rejected short sounds, as crowds of actors cause them: a key played again within its 0.3 s, a
// sound with every one of the 32 voices busy, and a sound beyond the 50-unit radius; 100,000 calls per iteration,
// with the allocations they make, next to one lookup of the same key, already folded to lower case, in a
// std::unordered_map<std::string, int>.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

#include "content/PatchContent.h"
#include "platform/core/MonotonicClock.h"
#include "platform/scene/Component.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "support/AllocationCounter.h"
#include "support/ScratchFolder.h"
#include "world/OriginalMapAudio.h"
#include "world/PlayerAnchor.h"

namespace {

using namespace Kelvox::Platform;
using Kelvox::World::OriginalMapAudio;
namespace fs = std::filesystem;
using nlohmann::json;

// Prices the calls in which OriginalMapAudio turns a sound down. Each rejection benchmark hands
// Rejections a prepare step, which brings about the reason for refusal, and the call to repeat.
// Rejections builds a fresh AudioScene, prepares it, and only then reads its starting counts and
// enters the timed loop. No frame is stepped and the manual clock is not touched inside that loop,
// so the state set up by prepare holds for the whole run. ReferenceFoldedKeyLookup reports the
// same per-call counters without a scene, so the figures compare directly.
constexpr int kCalls = 100000;
// The sound set lists this key only in its lower-case form, so each call with it also pays for
// matching regardless of case.
constexpr std::string_view kKey = "Sound/Effect/Sword_Hit_03.WAV";
constexpr std::string_view kFoldedKey = "sound/effect/sword_hit_03.wav";
constexpr std::string_view kLongKey = "sound/ambient/long_swing.wav";

class BenchAnchor : public Component, public Kelvox::World::PlayerAnchor {
 public:
  SceneObject& AnchorObject() override { return Object(); }
};

// The stream is a temporary, closed at the end of its statement, so the text is on disk before the
// caller goes on. The folder has to be made first because ofstream does not create one.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A runtime whose built-in resources hold a sound set of 200 keys, with the player and the map audio started.
struct AudioScene {
  // Members are destroyed in reverse order, so the folder and the clock, which the runtime holds
  // by pointer, must stay declared before the runtime.
  Kelvox::Bench::ScratchFolder folder{"kelvox-audio-bench"};
  ManualClock clock;
  std::unique_ptr<Runtime> runtime;
  OriginalMapAudio* audio = nullptr;

  AudioScene() {
    const fs::path resources = folder.Path() / "resources";
    json sounds = json::array();
    for (int i = 0; i < 200; ++i) {
      sounds.push_back({{"key", "sound/effect/filler_" + std::to_string(i) + ".wav"}, {"clip", "Audio/short"}});
    }
    sounds.push_back({{"key", std::string(kFoldedKey)}, {"clip", "Audio/short"}});
    sounds.push_back({{"key", std::string(kLongKey)}, {"clip", "Audio/long"}});
    json music = json::array({{{"key", "kvbg.mp3"}, {"clip", "Audio/long"}}});
    Write(resources / "KelvoxOriginalAudio.data.json",
          json{{"type", "OriginalAudioData"}, {"sounds", sounds}, {"music", music}}.dump());
    Write(resources / "Audio" / "short.audio.json", R"({"length": 0.5})");
    Write(resources / "Audio" / "long.audio.json", R"({"length": 600})");
    RuntimeOptions options;
    options.dataFolder = folder.Path() / "data";
    options.resourcesFolder = resources;
    options.clock = &clock;
    // PatchContent is reached through static functions, so it is reset before the runtime is built
    // and again after it is gone, to keep one scene's state out of the next.
    Kelvox::Network::PatchContent::ResetForTests();
    runtime = std::make_unique<Runtime>(options);
    SceneManager& scenes = runtime->Get<SceneManager>();
    scenes.CreateObject("Player").AddComponent<BenchAnchor>();
    audio = &scenes.CreateObject("Map audio").AddComponent<OriginalMapAudio>();
    runtime->Step(1.0 / 60);
    // The step above gives the component its start; without this check the benchmarks could time
    // an audio object that is not the active instance.
    if (OriginalMapAudio::Instance() != audio) std::abort();
  }
  ~AudioScene() {
    runtime.reset();
    Kelvox::Network::PatchContent::ResetForTests();
  }
};

template <class F>
void Rejections(benchmark::State& state, F&& prepare, const std::function<void(OriginalMapAudio&)>& call) {
  AudioScene scene;
  OriginalMapAudio& audio = *scene.audio;
  prepare(audio);
  const int played = audio.PlayedEvents();
  // Read after prepare, so what the scene and the preparing sounds allocate is not charged to the
  // rejected calls.
  const uint64_t allocationsBefore = Kelvox::Bench::AllocationCount();
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) call(audio);
  }
  const double calls = static_cast<double>(state.iterations()) * kCalls;
  state.counters["allocations/call"] =
      static_cast<double>(Kelvox::Bench::AllocationCount() - allocationsBefore) / calls;
  // Growth during the loop only; anything but zero means that some calls were played and the
  // timing is not purely of rejections.
  state.counters["played"] = audio.PlayedEvents() - played;
  // The inverted rate is time divided by calls: 10 iterations make 1,000,000 calls, and 0.02 s for
  // them reads as 20 ns.
  state.counters["seconds/call"] =
      benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RejectRateLimitedKey(benchmark::State& state) {
  Rejections(
      state, [](OriginalMapAudio& audio) { audio.Play(kKey, {1, 0, 1}, true, true); },
      [](OriginalMapAudio& audio) { audio.Play(kKey, {1, 0, 1}, true, true); });
}
BENCHMARK(RejectRateLimitedKey)->Unit(benchmark::kMicrosecond);

void RejectWithEveryVoiceBusy(benchmark::State& state) {
  Rejections(
      state,
      [](OriginalMapAudio& audio) {
        // The long clip lasts 600 s, so no voice comes free during the loop. PlayUI takes no
        // position, which rules out distance as the reason for refusal.
        for (size_t i = 0; i < OriginalMapAudio::MaxVoices; ++i) audio.PlayUI(kLongKey);
      },
      [](OriginalMapAudio& audio) { audio.PlayUI(kKey); });
}
BENCHMARK(RejectWithEveryVoiceBusy)->Unit(benchmark::kMicrosecond);

// Nothing is played beforehand, so neither a recent play of the key nor a busy voice can be what
// rejects it.
void RejectOutOfRange(benchmark::State& state) {
  Rejections(
      state, [](OriginalMapAudio&) {}, [](OriginalMapAudio& audio) { audio.Play(kKey, {60, 0, 0}, true, true); });
}
BENCHMARK(RejectOutOfRange)->Unit(benchmark::kMicrosecond);

// The bound's reference: one lookup of the key, folded beforehand, in a map of as many keys.
void ReferenceFoldedKeyLookup(benchmark::State& state) {
  std::unordered_map<std::string, int> map;
  for (int i = 0; i < 200; ++i) map.emplace("sound/effect/filler_" + std::to_string(i) + ".wav", i);
  map.emplace(std::string(kFoldedKey), 1);
  // Built once outside the loop, since find on this map takes a std::string and converting the key
  // on each call would add its own cost.
  const std::string key(kFoldedKey);
  const uint64_t allocationsBefore = Kelvox::Bench::AllocationCount();
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) {
      benchmark::DoNotOptimize(map.find(key));
      // Makes the compiler assume memory has changed, so it cannot do the lookup once and reuse
      // the result.
      benchmark::ClobberMemory();
    }
  }
  const double calls = static_cast<double>(state.iterations()) * kCalls;
  state.counters["allocations/call"] =
      static_cast<double>(Kelvox::Bench::AllocationCount() - allocationsBefore) / calls;
  state.counters["seconds/call"] =
      benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ReferenceFoldedKeyLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
