#include "platform/animation/Animator.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/animation/AnimationSystem.h"
#include "platform/assets/Crc32.h"
#include "platform/assets/JsonRecord.h"
#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

namespace {

// Fade lengths arrive as floats and frame times as rounded nanoseconds: a fade ends when it is this close.
constexpr double kFadeTolerance = 1e-6;

}  // namespace

bool AnimatorStateInfo::IsName(std::string_view name) const {
  const int32_t hash = Animator::StringToHash(name);
  return hash != 0 && (hash == fullPathHash || hash == shortNameHash);
}

int32_t Animator::StringToHash(std::string_view name) {
  return name.empty() ? 0 : static_cast<int32_t>(Crc32(name));
}

Animator::Fields Animator::ReadFields(const JsonRecord& record) {
  Fields fields;
  fields.controller = record.Reference<AnimatorController>("controller");
  fields.speed = record.Float("speed", 1);
  return fields;
}

Animator::Animator(const Fields& fields) : speed_(fields.speed) { SetController(fields.controller); }

void Animator::Awake() { Runtime::Current().Get<AnimationSystem>().Add(*this); }

void Animator::SetController(AssetRef<AnimatorController> controller) {
  controller_ = std::move(controller);
  layers_.clear();
  if (!controller_) return;
  for (const AnimatorController::Layer& layer : controller_->Layers()) {
    LayerState state;
    if (!layer.states.empty()) state.current.state = &layer.states[layer.defaultState];
    layers_.push_back(state);
  }
}

void Animator::SetSpeed(float speed) {
  if (std::isfinite(speed)) speed_ = speed;
}

bool Animator::HasState(int layer, int32_t stateHash) const {
  return controller_.Get() != nullptr && controller_->FindState(layer, stateHash) != nullptr;
}

const AnimatorController::State* Animator::Resolve(int layer, int32_t hash, std::string_view call) {
  const AnimatorController::State* state =
      controller_.Get() != nullptr ? controller_->FindState(layer, hash) : nullptr;
  journal_.push_back(fmt::format("{} {} layer {}", call, state != nullptr ? state->fullPath : fmt::format("#{}", hash),
                                 layer));
  if (state == nullptr) {
    Log::Warning(fmt::format("Animator on {}: {} asks for state #{} of layer {}, which does not exist.",
                             Object().Name(), call, hash, layer));
  }
  return state;
}

void Animator::Play(int32_t stateHash, int layer, float normalizedTime) {
  const AnimatorController::State* state = Resolve(layer, stateHash, "Play");
  if (state == nullptr) return;
  LayerState& target = layers_[static_cast<size_t>(layer)];
  const float length = state->clip ? state->clip->Length() : 0.0f;
  const float start = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
  target = LayerState{Playing{state, static_cast<double>(start) * length}, Playing{}, 0, 0};
}

void Animator::CrossFadeInFixedTime(int32_t stateHash, float seconds, int layer) {
  const AnimatorController::State* state = Resolve(layer, stateHash, fmt::format("CrossFade {:g}", seconds));
  if (state == nullptr) return;
  LayerState& target = layers_[static_cast<size_t>(layer)];
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    target = LayerState{Playing{state, 0}, Playing{}, 0, 0};
    return;
  }
  target.next = Playing{state, 0};
  target.fadeLength = seconds;
  target.fadeElapsed = 0;
}

AnimatorStateInfo Animator::Info(const Playing& playing) const {
  if (playing.state == nullptr) return {};
  const AnimatorController::State& state = *playing.state;
  const float length = state.clip ? state.clip->Length() : 0.0f;
  AnimatorStateInfo info;
  info.fullPathHash = state.fullPathHash;
  info.shortNameHash = state.shortNameHash;
  info.length = length;
  info.speed = state.speed;
  info.loop = state.clip && state.clip->Loop();
  // A clip of no length has run through as soon as it starts.
  info.normalizedTime = length > 0 ? static_cast<float>(playing.time / length) : 1.0f;
  return info;
}

AnimatorStateInfo Animator::CurrentState(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return {};
  return Info(layers_[static_cast<size_t>(layer)].current);
}

AnimatorStateInfo Animator::NextState(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return {};
  return Info(layers_[static_cast<size_t>(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < LayerCount() && layers_[static_cast<size_t>(layer)].next.state != nullptr;
}

float Animator::TransitionProgress(int layer) const {
  if (!IsInTransition(layer)) return 0;
  const LayerState& state = layers_[static_cast<size_t>(layer)];
  return static_cast<float>(std::min(1.0, state.fadeElapsed / state.fadeLength));
}

void Animator::Advance(double deltaTime) {
  if (!(deltaTime > 0)) return;
  for (LayerState& layer : layers_) {
    if (layer.current.state != nullptr) layer.current.time += deltaTime * speed_ * layer.current.state->speed;
    if (layer.next.state == nullptr) continue;
    layer.next.time += deltaTime * speed_ * layer.next.state->speed;
    layer.fadeElapsed += deltaTime;
    if (layer.fadeElapsed + kFadeTolerance >= layer.fadeLength) layer = LayerState{layer.next, Playing{}, 0, 0};
  }
}

}  // namespace Kelvox::Platform
