#pragma once
// The state-machine animator, first slice: a controller's states with their clips, switched at once (Play) or
// by a cross-fade of fixed length (CrossFadeInFixedTime), advancing on game time during the frame's animation
// step. During a cross-fade the layer reports the state it leaves as current and the one it enters as next.
// Every call goes into a journal for tests.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  // Every layer restarts in its default state.
  void SetController(AssetRef<AnimatorController> controller);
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
  struct LayerState {
    Playing current{};
    Playing next{};
    double fadeLength = 0;
    double fadeElapsed = 0;
  };
  AnimatorStateInfo Info(const Playing& playing) const;
  const AnimatorController::State* Resolve(int layer, int32_t hash, std::string_view call);

  AssetRef<AnimatorController> controller_{};
  float speed_ = 1;
  std::vector<LayerState> layers_;
  std::vector<std::string> journal_;
};

}  // namespace Kelvox::Platform
