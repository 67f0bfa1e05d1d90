#pragma once
// The state-machine animator: a controller's states with their clips, switched at once (Play), by a cross-fade
// of fixed length (CrossFadeInFixedTime) or by the controller's transitions (on a trigger or at a clip's end),
// advancing on game time during the frame's animation step. During a cross-fade the layer reports the state it
// leaves as current and the one it enters as next.
//
// Clip events fire once each time the clip's time reaches them (those at 0 in the state's first step), in time
// order even when one frame jumps past several, again on every loop, with the state and the clip's blend weight
// (1 - f for the state being left and f for the one being entered, f the cross-fade's progress). They are collected for the
// whole step first and then sent to the handlers bound on the animator's object, so a handler may switch states,
// parameters or even the controller: the events already crossed in that step are still delivered. An event no
// handler receives is warned about once per function name.
//
// Play, cross-fades, triggers, bools and overrides go into a journal for tests (floats do not: they are set every
// frame).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationEvent.h"
#include "platform/animation/AnimatorController.h"
#include "platform/animation/AnimatorStateInfo.h"
#include "platform/assets/AssetRef.h"
#include "platform/scene/Component.h"

namespace Kelvox::Platform {

class JsonRecord;

class Animator : public Component {
 public:
  struct Fields {
    AssetRef<AnimatorController> controller{};
    float speed = 1;
  };
  static Fields ReadFields(const JsonRecord& record);

  // Our own stable hash of a state name or path (never 0 for a non-empty name in practice).
  static int32_t StringToHash(std::string_view name);

  Animator() = default;
  explicit Animator(const Fields& fields);
  bool IsScript() const override { return false; }

  const AssetRef<AnimatorController>& Controller() const { return controller_; }
  // Every layer restarts in its default state; parameters take their defaults.
  void SetController(AssetRef<AnimatorController> controller);
  // Switches to a controller with the same states (an override controller over this one, say): each layer
  // keeps playing the states it plays, by full path, at the same time, and parameters keep their values.
  void ReplaceController(AssetRef<AnimatorController> controller);

  // Parameters by name hash; an unknown parameter or one of another type is ignored (reads give 0 or false).
  void SetTrigger(int32_t hash);
  void ResetTrigger(int32_t hash);
  bool GetTrigger(int32_t hash) const;
  void SetBool(int32_t hash, bool value);
  bool GetBool(int32_t hash) const;
  // With a damping time and a frame time, moves towards `value` by exponential smoothing.
  void SetFloat(int32_t hash, float value, float dampTime = 0, float deltaTime = 0);
  float GetFloat(int32_t hash) const;
  bool HasParameter(int32_t hash) const;
  float Speed() const { return speed_; }
  void SetSpeed(float speed);

  int LayerCount() const { return static_cast<int>(layers_.size()); }
  bool HasState(int layer, int32_t stateHash) const;
  // Switches at once, ending any cross-fade; an unknown state is journaled and ignored.
  void Play(int32_t stateHash, int layer = 0, float normalizedTime = 0);
  // Enters the state over `seconds` of game time (at once for 0 or less); a new cross-fade during one replaces
  // the state being entered.
  void CrossFadeInFixedTime(int32_t stateHash, float seconds, int layer = 0);
  AnimatorStateInfo CurrentState(int layer) const;
  // Invalid outside a cross-fade.
  AnimatorStateInfo NextState(int layer) const;
  bool IsInTransition(int layer) const;
  // 0 to 1 through the cross-fade: the weight of the next state's clip (the current one has 1 minus it).
  float TransitionProgress(int layer) const;
  // The clip a state of the controller plays now (after overrides); null for none.
  const AnimationClip* ClipOf(const AnimatorController::State& state) const { return ClipRef(state).Get(); }

  std::span<const std::string> Journal() const { return journal_; }

  // The frame's animation step.
  void Advance(double deltaTime);

 protected:
  void Awake() override;

 private:
  struct Playing {
    const AnimatorController::State* state = nullptr;
    double time = 0;
  };
  struct ParameterValue {
    int32_t hash = 0;
    AnimatorController::ParameterType type = AnimatorController::ParameterType::Float;
    float number = 0;
    bool flag = false;
  };
  struct Crossed {
    AssetRef<AnimationClip> clip{};
    size_t event = 0;
    AnimatorStateInfo state{};
    float weight = 1;
  };
  struct LayerState {
    Playing current{};
    Playing next{};
    double fadeLength = 0;
    double fadeElapsed = 0;
  };
  AnimatorStateInfo Info(const Playing& playing) const;
  const AnimatorController::State* Resolve(int layer, int32_t hash, std::string_view call);
  ParameterValue* FindParameter(int32_t hash, AnimatorController::ParameterType type);
  const ParameterValue* FindParameter(int32_t hash, AnimatorController::ParameterType type) const;
  std::string ParameterName(int32_t hash) const;
  const AssetRef<AnimationClip>& ClipRef(const AnimatorController::State& state) const;
  void Step(Playing& playing, double deltaTime, float weight);
  void StartTransitions(int layer);
  void Dispatch();

  static constexpr int kMaxLoopsPerStep = 64;
  AssetRef<AnimatorController> controller_{};
  float speed_ = 1;
  std::vector<LayerState> layers_;
  std::vector<ParameterValue> parameters_;
  std::vector<std::string> journal_;
  // Reused from step to step, so firing an event allocates nothing once warm.
  std::vector<Crossed> crossed_;
  AnimationEvent event_{};
  std::vector<std::string> unreceived_;
  bool dispatching_ = false;
};

}  // namespace Kelvox::Platform
