/*
 * Runs a controller's state machine. Play and CrossFadeInFixedTime look a state up through Resolve
 * and set a layer's current or next state. Advance then moves each layer's times, gathers the
 * events they cross in crossed_, finishes fades and tries the transitions; only when all layers
 * are done does Dispatch send the events. Each Playing points into the controller's own state
 * lists, so layers_ has to be rebuilt whenever controller_ changes.
 */
#include "platform/animation/Animator.h"

#include <fmt/format.h>

#include <algorithm>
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
  // Hash 0 stands for the empty name, so an empty name matches nothing, not even an info whose
  // hashes are 0.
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

// Registration is what gets Advance called each frame.
void Animator::Awake() { Runtime::Current().Get<AnimationSystem>().Add(*this); }

void Animator::SetController(AssetRef<AnimatorController> controller) {
  controller_ = std::move(controller);
  layers_.clear();
  parameters_.clear();
  if (!controller_) return;
  for (const AnimatorController::Layer& layer : controller_->Layers()) {
    LayerState state;
    // A layer without states keeps a null current state, which Step, Info and StartTransitions all
    // check for.
    if (!layer.states.empty()) state.current.state = &layer.states[layer.defaultState];
    layers_.push_back(state);
  }
  for (const AnimatorController::Parameter& parameter : controller_->Parameters()) {
    parameters_.push_back(ParameterValue{parameter.hash, parameter.type, parameter.defaultFloat, parameter.defaultBool});
  }
}

void Animator::ReplaceController(AssetRef<AnimatorController> controller) {
  const std::vector<LayerState> before = layers_;
  const std::vector<ParameterValue> values = parameters_;
  SetController(std::move(controller));
  const auto same = [&](size_t layer, const Playing& playing) {
    if (playing.state == nullptr) return Playing{};
    const AnimatorController::State* found =
        controller_->FindState(static_cast<int>(layer), playing.state->fullPathHash);
    return found != nullptr ? Playing{found, playing.time} : Playing{};
  };
  for (size_t i = 0; i < layers_.size() && i < before.size(); ++i) {
    LayerState kept{same(i, before[i].current), same(i, before[i].next), before[i].fadeLength,
                    before[i].fadeElapsed};
    // A state the new controller lacks is replaced by the default state that SetController has
    // just put into the layer.
    if (kept.current.state == nullptr) kept.current = layers_[i].current;
    // Without its target the fade is over, and the layer goes on with its current state alone.
    if (kept.next.state == nullptr) kept.fadeLength = kept.fadeElapsed = 0;
    layers_[i] = kept;
  }
  for (const ParameterValue& value : values) {
    // A value carries over only if hash and type both match; other parameters keep the new
    // controller's defaults.
    ParameterValue* now = FindParameter(value.hash, value.type);
    if (now != nullptr) *now = value;
  }
}

Animator::ParameterValue* Animator::FindParameter(int32_t hash, AnimatorController::ParameterType type) {
  for (ParameterValue& value : parameters_) {
    // A parameter of the right name but the wrong type ends the search and counts as unknown.
    if (value.hash == hash) return value.type == type ? &value : nullptr;
  }
  return nullptr;
}

const Animator::ParameterValue* Animator::FindParameter(int32_t hash, AnimatorController::ParameterType type) const {
  return const_cast<Animator*>(this)->FindParameter(hash, type);
}

std::string Animator::ParameterName(int32_t hash) const {
  const AnimatorController::Parameter* parameter =
      controller_.Get() != nullptr ? controller_->FindParameter(hash) : nullptr;
  return parameter != nullptr ? parameter->name : fmt::format("#{}", hash);
}

bool Animator::HasParameter(int32_t hash) const {
  // Goes by the hash alone, so it is true for a parameter of any type, whereas the getters also
  // need the type to match.
  return std::ranges::any_of(parameters_, [hash](const ParameterValue& value) { return value.hash == hash; });
}

void Animator::SetTrigger(int32_t hash) {
  // Journaled before the lookup, so a call for an unknown parameter shows up too, as # and its
  // hash.
  journal_.push_back("SetTrigger " + ParameterName(hash));
  if (ParameterValue* value = FindParameter(hash, AnimatorController::ParameterType::Trigger)) value->flag = true;
}

void Animator::ResetTrigger(int32_t hash) {
  journal_.push_back("ResetTrigger " + ParameterName(hash));
  if (ParameterValue* value = FindParameter(hash, AnimatorController::ParameterType::Trigger)) value->flag = false;
}

bool Animator::GetTrigger(int32_t hash) const {
  const ParameterValue* value = FindParameter(hash, AnimatorController::ParameterType::Trigger);
  return value != nullptr && value->flag;
}

void Animator::SetBool(int32_t hash, bool flag) {
  journal_.push_back(fmt::format("SetBool {} {}", ParameterName(hash), flag));
  if (ParameterValue* value = FindParameter(hash, AnimatorController::ParameterType::Bool)) value->flag = flag;
}

bool Animator::GetBool(int32_t hash) const {
  const ParameterValue* value = FindParameter(hash, AnimatorController::ParameterType::Bool);
  return value != nullptr && value->flag;
}

void Animator::SetFloat(int32_t hash, float number, float dampTime, float deltaTime) {
  ParameterValue* value = FindParameter(hash, AnimatorController::ParameterType::Float);
  if (value == nullptr || !std::isfinite(number)) return;
  if (dampTime > 0 && deltaTime > 0 && std::isfinite(dampTime) && std::isfinite(deltaTime)) {
    // Covers a share of the remaining distance that depends on the elapsed time, so two half steps
    // end where one whole step does. From 0 towards 10 with both times at 0.1, the value becomes
    // about 6.32.
    value->number += (number - value->number) * (1.0f - std::exp(-deltaTime / dampTime));
  } else {
    value->number = number;
  }
}

float Animator::GetFloat(int32_t hash) const {
  const ParameterValue* value = FindParameter(hash, AnimatorController::ParameterType::Float);
  return value != nullptr ? value->number : 0.0f;
}

const AssetRef<AnimationClip>& Animator::ClipRef(const AnimatorController::State& state) const {
  return controller_->ClipOf(state);
}

void Animator::SetSpeed(float speed) {
  // An infinite or NaN speed would spoil the time of each playing state at the next step, so the
  // old speed stays.
  if (std::isfinite(speed)) speed_ = speed;
}

bool Animator::HasState(int layer, int32_t stateHash) const {
  return controller_.Get() != nullptr && controller_->FindState(layer, stateHash) != nullptr;
}

// Journals the request whether or not the state exists. The callers index layers_ straight after a
// non-null result, so null has to cover a layer out of range as well.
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
  const AnimationClip* clip = ClipOf(*state);
  const float length = clip != nullptr ? clip->Length() : 0.0f;
  const float start = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
  // The normalized start becomes seconds: 0.5 in a clip of 2 s starts at 1 s. Events up to and
  // including a start above 0 do not fire, since Step only reports times after it.
  target = LayerState{Playing{state, static_cast<double>(start) * length}, Playing{}, 0, 0};
}

void Animator::CrossFadeInFixedTime(int32_t stateHash, float seconds, int layer) {
  const AnimatorController::State* state = Resolve(layer, stateHash, fmt::format("CrossFade {:g}", seconds));
  if (state == nullptr) return;
  LayerState& target = layers_[static_cast<size_t>(layer)];
  // Written as a negation so that NaN also switches at once.
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    target = LayerState{Playing{state, 0}, Playing{}, 0, 0};
    return;
  }
  // The current state is left alone and keeps playing. If a fade was already running, its target
  // is dropped and the layer fades from the same current state again.
  target.next = Playing{state, 0};
  target.fadeLength = seconds;
  target.fadeElapsed = 0;
}

AnimatorStateInfo Animator::Info(const Playing& playing) const {
  if (playing.state == nullptr) return {};
  const AnimatorController::State& state = *playing.state;
  const AnimationClip* clip = ClipOf(state);
  const float length = clip != nullptr ? clip->Length() : 0.0f;
  AnimatorStateInfo info;
  info.fullPathHash = state.fullPathHash;
  info.shortNameHash = state.shortNameHash;
  info.length = length;
  info.speed = state.speed;
  info.loop = state.loop;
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
  // A next state is only ever set together with a fade length above 0, so this does not divide by
  // zero.
  return static_cast<float>(std::min(1.0, state.fadeElapsed / state.fadeLength));
}

void Animator::Step(Playing& playing, double deltaTime, float weight) {
  if (playing.state == nullptr) return;
  const double from = playing.time;
  // The time is neither wrapped nor clamped: it keeps growing over loops and past the end, so
  // normalizedTime can exceed 1.
  playing.time += deltaTime * speed_ * playing.state->speed;
  const double to = playing.time;
  const AssetRef<AnimationClip>& clip = ClipRef(*playing.state);
  // Time that stands still or runs backwards moves the state but fires no events.
  if (clip.Get() == nullptr || clip->Events().empty() || !(to > from)) return;
  const double length = clip->Length();
  const auto events = clip->Events();
  // Taken after the time has moved, so all events of this step report the state as it is at the
  // step's end.
  const AnimatorStateInfo info = Info(playing);
  // An event fires once the clip's time reaches it; one at the very start fires in the state's first step.
  // Compared in the events' own single precision, so an event at 0.6 s is reached by frames adding up to 0.6 s,
  // and only once.
  const bool fromStart = from <= 0;
  const float start = static_cast<float>(from);
  const float end = static_cast<float>(to);
  const auto cross = [&](double offset) {
    for (size_t i = 0; i < events.size(); ++i) {
      const float at = static_cast<float>(offset + events[i].time);
      if ((at > start || (fromStart && at >= start)) && at <= end) crossed_.push_back(Crossed{clip, i, info, weight});
    }
  };
  if (!playing.state->loop || !(length > 0)) {
    cross(0);
    return;
  }
  // A looping clip: every pass through it within the step, the earliest first.
  const double first = std::floor(from / length);
  // At most 64 passes follow the first one. Events in passes beyond that are dropped, as the
  // state's time has already moved the whole way.
  const double last = std::min(std::floor(to / length), first + kMaxLoopsPerStep);
  // With a length of 1 s and a step from 0.9 to 2.1, passes 0, 1 and 2 are tried, and an event at
  // 0.5 fires once, at 1.5.
  for (double pass = first; pass <= last; ++pass) cross(pass * length);
}

void Animator::StartTransitions(int index) {
  LayerState& layer = layers_[static_cast<size_t>(index)];
  // A running fade has to finish before the controller's transitions are looked at again.
  if (layer.current.state == nullptr || layer.next.state != nullptr) return;
  const AnimatorController::Layer& source = controller_->Layers()[static_cast<size_t>(index)];
  // Gives the state's index, which holds only while the pointer leads into this very layer's state
  // list.
  const size_t current = static_cast<size_t>(layer.current.state - source.states.data());
  const AnimatorStateInfo info = Info(layer.current);
  for (const AnimatorController::Transition& transition : source.transitions) {
    if (transition.from != AnimatorController::kAnyState && transition.from != current) continue;
    // A transition from any state does not restart the state it leads to.
    if (transition.from == AnimatorController::kAnyState && transition.to == current) continue;
    ParameterValue* trigger =
        transition.trigger != 0 ? FindParameter(transition.trigger, AnimatorController::ParameterType::Trigger)
                                : nullptr;
    if (transition.trigger != 0 && (trigger == nullptr || !trigger->flag)) continue;
    // Looping states qualify too, once their first pass is complete, because their time is not
    // wrapped.
    if (transition.atEnd && info.normalizedTime < 1.0f) continue;
    // Cleared only once all conditions hold, so a trigger waiting for the clip's end stays set.
    // Layers run in order, so the first one to use a trigger takes it from those after it.
    if (trigger != nullptr) trigger->flag = false;
    const AnimatorController::State* target = &source.states[transition.to];
    if (transition.duration > 0) {
      layer.next = Playing{target, 0};
      layer.fadeLength = transition.duration;
      layer.fadeElapsed = 0;
    } else {
      layer = LayerState{Playing{target, 0}, Playing{}, 0, 0};
    }
    // The first matching transition wins, and a layer starts at most one per step. The state
    // entered here begins to advance in the next step.
    return;
  }
}

void Animator::Advance(double deltaTime) {
  // The second test turns away a handler that calls Advance while this animator is still sending
  // events.
  if (!(deltaTime > 0) || dispatching_) return;
  crossed_.clear();
  for (size_t i = 0; i < layers_.size(); ++i) {
    LayerState& layer = layers_[i];
    const bool fading = layer.next.state != nullptr;
    if (fading) layer.fadeElapsed += deltaTime;
    const float progress = fading ? static_cast<float>(std::min(1.0, layer.fadeElapsed / layer.fadeLength)) : 0.0f;
    // Two tenths of the way through a fade, the state being left steps with weight 0.8 and the one
    // being entered with 0.2. The state being left goes first, so its events are sent first.
    Step(layer.current, deltaTime, 1.0f - progress);
    if (fading) {
      Step(layer.next, deltaTime, progress);
      // The entered state becomes current with the time it has already played, so its early events
      // do not fire again.
      if (layer.fadeElapsed + kFadeTolerance >= layer.fadeLength) layer = LayerState{layer.next, Playing{}, 0, 0};
    }
    // Comes after the end of the fade, so a state that has just become current may leave again in
    // the same step.
    StartTransitions(static_cast<int>(i));
  }
  Dispatch();
}

void Animator::Dispatch() {
  if (crossed_.empty()) return;
  dispatching_ = true;
  // The step's events stay alive and in place while handlers run, whatever they do to this animator.
  std::vector<Crossed> crossed;
  // The events move to a local list, so handlers that change this animator's layers or controller
  // do not touch the list being walked.
  crossed.swap(crossed_);
  for (const Crossed& entry : crossed) {
    event_.definition = entry.clip->Events()[entry.event];
    event_.origin = AnimationEvent::Origin::Animator;
    event_.animatorState = entry.state;
    event_.animatorClipWeight = entry.weight;
    // The list of names is searched only when no handler ran, so received events skip that cost.
    if (Object().SendAnimationEvent(event_) == 0 && std::ranges::find(unreceived_, event_.Function()) == unreceived_.end()) {
      unreceived_.push_back(event_.Function());
      Log::Warning(fmt::format("Animator on {}: no receiver for the clip event {}.", Object().Name(),
                               event_.Function()));
    }
  }
  crossed.clear();
  // Hands the emptied buffer back so that the next step can reuse its capacity.
  crossed.swap(crossed_);
  dispatching_ = false;
}

}  // namespace Kelvox::Platform
