// The strike driver and the animator on their per-frame paths: one frame of a warrior model during a skill with
// 20 timed events, 10 sounds and 20 clip events; 100 animators cross-fading with clip events; the animator's own
// step with its event dispatch (allocations per fired event); and dispatching a clip event by name against a
// direct call of the bound receiver, in the same binary.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/animation/AnimationEvent.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/Subscription.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "support/AllocationCounter.h"
#include "support/ScratchFolder.h"
#include "world/WarriorSkillData.h"
#include "world/WarriorStrike.h"

namespace {

using namespace Kelvox::Platform;
using Kelvox::World::WarriorSkillData;
using Kelvox::World::WarriorStrike;

// Small factories build clips, states and controllers in memory, and each benchmark puts them on
// objects in a Runtime driven by a manual clock. Two benchmarks time whole runtime steps, one
// calls the animator's Advance directly, and the last pair sends one event to the same out-of-line
// receiver, once by name and once through a std::function. Handlers add to counters that are
// handed to DoNotOptimize, so the work they stand for cannot be removed. Allocation figures are
// differences of a running count, read outside the setup.
constexpr double kFrame = 1.0 / 60;

// The static folder is made on first use and lives until the process exits, so the returned
// reference stays valid for every benchmark.
const std::filesystem::path& Scratch() {
  static const Kelvox::Bench::ScratchFolder folder("kelvox-strike-bench");
  return folder.Path();
}

// The options carry the clock's address, so callers declare the clock before the runtime and it is
// destroyed after it. Each benchmark passes its own folder name. The Runtime is built straight
// into the caller's variable, with no copy or move.
Runtime MakeRuntime(ManualClock& clock, const char* folder) {
  RuntimeOptions options;
  options.dataFolder = Scratch() / folder;
  options.clock = &clock;
  return Runtime(options);
}

// Spreads the events evenly from 0, leaving the end of the clip free: 20 events over 1 s fall at
// 0, 0.05 and so on up to 0.95. With no events the loop does not run, so nothing is divided by
// zero.
AssetRef<AnimationClip> MakeClip(float length, bool loop, const char* function, int events) {
  std::vector<AnimationEventDefinition> list;
  for (int i = 0; i < events; ++i) {
    list.push_back({length * static_cast<float>(i) / static_cast<float>(events), function, i, 0,
                    "a string parameter past the short-string size"});
  }
  return AssetRef<AnimationClip>(std::make_shared<AnimationClip>(length, loop, std::move(list)));
}

AnimatorController::State MakeState(const std::string& name, AssetRef<AnimationClip> clip) {
  AnimatorController::State state;
  state.name = name;
  // The prefix has to match the layer name set in MakeController.
  state.fullPath = "Base Layer." + name;
  state.fullPathHash = Animator::StringToHash(state.fullPath);
  state.shortNameHash = Animator::StringToHash(name);
  // Read before the next line moves the clip away.
  state.loop = clip->Loop();
  state.clip = std::move(clip);
  return state;
}

// Puts all states in one layer. Every controller gets the same two parameters, whether or not its
// benchmark uses them.
AssetRef<AnimatorController> MakeController(std::vector<AnimatorController::State> states) {
  AnimatorController::Layer layer;
  layer.name = "Base Layer";
  layer.states = std::move(states);
  std::vector<AnimatorController::Parameter> parameters;
  for (const char* name : {"Attack", "Speed"}) {
    AnimatorController::Parameter parameter;
    parameter.name = name;
    parameter.hash = Animator::StringToHash(name);
    // The string_view compares the characters; two const char pointers would compare addresses.
    parameter.type = std::string_view(name) == "Attack" ? AnimatorController::ParameterType::Trigger
                                                        : AnimatorController::ParameterType::Float;
    parameters.push_back(parameter);
  }
  return AssetRef<AnimatorController>(std::make_shared<AnimatorController>(
      std::vector<AnimatorController::Layer>{std::move(layer)}, std::move(parameters)));
}

// The skill: 20 timed events and 10 sounds over one second, its clip with 20 events of its own.
struct SkillRig {
  WarriorSkillData::Skill skill;
  AssetRef<WarriorSkillData> data{std::make_shared<WarriorSkillData>()};
  SkillRig() {
    skill.id = 7;
    WarriorSkillData::Variant variant;
    variant.duration = 1.0f;
    for (int i = 0; i < 20; ++i) {
      WarriorSkillData::Event event;
      // Times run from 0 to 0.95, all inside the 1 s duration.
      event.time = 0.05f * static_cast<float>(i);
      variant.events.push_back(event);
    }
    for (int i = 0; i < 10; ++i) variant.sounds.push_back({0.1f * static_cast<float>(i), "sound/skill/swing.wav"});
    // Stores a copy, so the variant must be complete by now.
    skill.variants.push_back(variant);
  }
};

void StrikeSkillFrame(benchmark::State& state) {
  ManualClock clock;
  Runtime runtime = MakeRuntime(clock, "skill");
  auto& scenes = runtime.Get<SceneManager>();
  SceneObject& player = scenes.CreateObject("Player");
  SceneObject& model = scenes.ActiveScene().CreateObject("Model", &player);
  auto& animator = model.AddComponent<Animator>();
  animator.SetController(MakeController({MakeState("Locomotion", MakeClip(1, true, "SkillEffect", 0)),
                                         MakeState("Warrior Skill 7", MakeClip(1, false, "SkillEffect", 20))}));
  auto& strike = model.AddComponent<WarriorStrike>();
  strike.Configure(&player, nullptr, {});
  // Boot and one step come before the first cast, so start-up work stays out of the measured
  // frames.
  runtime.Boot();
  runtime.Step(kFrame);
  const SkillRig rig;
  int64_t fired = 0;
  // Ends any strike still in progress, then starts the skill again. The call passes a pointer into
  // rig.skill.variants, which holds because rig is const and its vector never reallocates.
  const auto cast = [&] {
    strike.FinishStrike();
    strike.TrySkill(rig.data, rig.skill, &rig.skill.variants[0],
                    [&fired](const WarriorSkillData::Event&) { benchmark::DoNotOptimize(++fired); });
  };
  cast();
  uint64_t allocations = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    // Recasts with the timer paused, so the timed part is frames of a running skill and not the
    // cast. If a cast lasts its full 1 s, that is about 60 frames for 20 events, or 0.33 events a
    // frame.
    if (!strike.Casting()) {
      state.PauseTiming();
      cast();
      state.ResumeTiming();
    }
    // Counted around the step alone, which leaves out what a recast allocates.
    const uint64_t before = Kelvox::Bench::AllocationCount();
    runtime.Step(kFrame);
    allocations += Kelvox::Bench::AllocationCount() - before;
    ++frames;
  }
  state.counters["skill events/frame"] = static_cast<double>(fired) / static_cast<double>(frames);
  state.counters["allocations/frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(StrikeSkillFrame)->Unit(benchmark::kMicrosecond);

// 100 models, each cross-fading between two event-carrying clips every 0.3 s.
void HundredAnimatorsFrame(benchmark::State& state) {
  ManualClock clock;
  Runtime runtime = MakeRuntime(clock, "crowd");
  auto& scenes = runtime.Get<SceneManager>();
  // One controller shared by all 100 animators.
  const auto controller = MakeController({MakeState("Walk", MakeClip(0.5f, true, "Step", 4)),
                                          MakeState("Run", MakeClip(0.4f, true, "Step", 4))});
  std::vector<Animator*> animators;
  // Holds the subscriptions for the whole run, so the handlers stay bound.
  std::vector<Subscription> receivers;
  int64_t received = 0;
  for (int i = 0; i < 100; ++i) {
    SceneObject& object = scenes.CreateObject(fmt::format("Model {}", i));
    Animator& animator = object.AddComponent<Animator>();
    animator.SetController(controller);
    receivers.push_back(object.BindAnimationEvent("Step", [&received](const AnimationEvent& e) {
      benchmark::DoNotOptimize(received += e.IntParameter());
    }));
    animators.push_back(&animator);
  }
  runtime.Boot();
  runtime.Step(kFrame);
  const int32_t walk = Animator::StringToHash("Walk");
  const int32_t run = Animator::StringToHash("Run");
  int64_t frame = 0;
  for (auto _ : state) {
    // 18 frames of 1/60 s make 0.3 s. Frame 0 fades to Run, frame 18 to Walk, frame 36 to Run
    // again. Each fade takes 0.1 s, so about 6 of every 18 frames blend two clips. Starting the
    // fades is part of the timed work.
    if (frame % 18 == 0) {
      for (Animator* animator : animators) animator->CrossFadeInFixedTime((frame / 18) % 2 == 0 ? run : walk, 0.1f);
    }
    runtime.Step(kFrame);
    ++frame;
  }
}
BENCHMARK(HundredAnimatorsFrame)->Unit(benchmark::kMicrosecond);

// The animator's own step over a clip whose every frame crosses events: allocations per fired event.
void AnimatorAdvanceWithEvents(benchmark::State& state) {
  ManualClock clock;
  Runtime runtime = MakeRuntime(clock, "advance");
  SceneObject& object = runtime.Get<SceneManager>().CreateObject("Model");
  Animator& animator = object.AddComponent<Animator>();
  // 20 events in 0.1 s lie 5 ms apart, and a step is 16.7 ms, so a step crosses three or four of
  // them. The clip loops every 6 steps, which makes about 3.33 events a step.
  animator.SetController(MakeController({MakeState("Loop", MakeClip(0.1f, true, "Tick", 20))}));
  int64_t received = 0;
  Subscription receiver = object.BindAnimationEvent("Tick", [&received](const AnimationEvent&) {
    benchmark::DoNotOptimize(++received);
  });
  animator.Advance(kFrame);  // warms the reused buffers
  // Drops the events of the warm-up step, which would otherwise raise the events per step and
  // lower the allocations per event.
  received = 0;
  const uint64_t before = Kelvox::Bench::AllocationCount();
  for (auto _ : state) animator.Advance(kFrame);
  const uint64_t allocations = Kelvox::Bench::AllocationCount() - before;
  state.counters["events/step"] = static_cast<double>(received) / static_cast<double>(state.iterations());
  // With no event received the figure is 0 instead of a division by zero.
  state.counters["allocations/event"] =
      received > 0 ? static_cast<double>(allocations) / static_cast<double>(received) : 0;
}
BENCHMARK(AnimatorAdvanceWithEvents)->Unit(benchmark::kMicrosecond);

// The bound receiver, kept out of line so both paths pay for one real call.
[[gnu::noinline]] void Receive(const AnimationEvent& event, int64_t& sum) {
  sum += event.IntParameter();
  benchmark::DoNotOptimize(sum);
}

// Nine receivers bound on the object, as on a warrior model (eight of the driver, one of the motion audio).
struct BoundObject {
  // The order of these members matters. Runtime needs the clock, and object needs the runtime.
  // Destruction goes the other way, so the subscriptions are released while the runtime still
  // exists.
  ManualClock clock;
  Runtime runtime = MakeRuntime(clock, "dispatch");
  SceneObject& object = runtime.Get<SceneManager>().CreateObject("Model");
  std::vector<Subscription> receivers;
  int64_t sum = 0;
  AnimationEvent event;
  BoundObject() {
    // These eight handlers do nothing; they only give the lookup other names to tell apart from
    // the one that is sent.
    for (const char* name : {"SwordComboLink", "SwordSample", "RangedRelease", "SwordSwingFinished", "FinishStrike",
                             "SkillHitWindow", "SkillEffect", "OriginalSound"}) {
      receivers.push_back(object.BindAnimationEvent(name, [](const AnimationEvent&) {}));
    }
    // Captures this, so a BoundObject must stay where it was built; the handler of a copy would
    // still add to the first one's sum.
    receivers.push_back(object.BindAnimationEvent("StrikeSample", [this](const AnimationEvent& e) { Receive(e, sum); }));
    event.definition.function = "StrikeSample";
    event.definition.intParameter = 1;
  }
};

// Times the lookup by name together with the call. What it costs beyond DirectReceiverCall is the
// price of the name.
void DispatchByName(benchmark::State& state) {
  BoundObject bound;
  for (auto _ : state) benchmark::DoNotOptimize(bound.object.SendAnimationEvent(bound.event));
}
BENCHMARK(DispatchByName);

// Builds the same BoundObject as the dispatch by name, so both run with the same objects alive,
// but calls Receive through its own std::function.
void DirectReceiverCall(benchmark::State& state) {
  BoundObject bound;
  const std::function<void(const AnimationEvent&)> receiver = [&bound](const AnimationEvent& e) {
    Receive(e, bound.sum);
  };
  for (auto _ : state) {
    receiver(bound.event);
    // Makes the compiler treat memory as read and changed here, so writes to the sum cannot be
    // carried over between iterations.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(DirectReceiverCall);

}  // namespace
