/*
 * Builds a controller from a JSON record and answers lookups on it by hash or clip name.
 * Parameters are read first because a layer's transitions resolve their trigger names against
 * them. Within a layer the states come before the default state and the transitions, which turn
 * state names into indexes. A name that cannot be resolved throws before a controller exists, so
 * transitions read here hold valid state indexes or kAnyState. The lookups are linear scans that
 * take the first match.
 */
#include "platform/animation/AnimatorController.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/animation/Animator.h"
#include "platform/assets/JsonRecord.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform {

namespace {

// Matching is exact, so "Float" is refused like an unknown word. The name only serves the error
// message.
AnimatorController::ParameterType ReadType(const JsonRecord& record, const std::string& name) {
  const std::string type = record.Text("type");
  if (type == "trigger") return AnimatorController::ParameterType::Trigger;
  if (type == "bool") return AnimatorController::ParameterType::Bool;
  if (type == "float") return AnimatorController::ParameterType::Float;
  throw Error(ErrorKind::Json, fmt::format("parameter {} has no known type (trigger, bool or float)", name));
}

AnimatorController::Parameter ReadParameter(const JsonRecord& record) {
  AnimatorController::Parameter parameter;
  parameter.name = record.Text("name");
  if (parameter.name.empty()) throw Error(ErrorKind::Json, "an animator parameter must have a name");
  // Transitions store this hash rather than the name, and FindParameter searches by it.
  parameter.hash = Animator::StringToHash(parameter.name);
  parameter.type = ReadType(record, parameter.name);
  // The default is read only for the field the type uses; a trigger has none and keeps 0 and
  // false.
  if (parameter.type == AnimatorController::ParameterType::Float) {
    parameter.defaultFloat = record.Float("default");
  } else if (parameter.type == AnimatorController::ParameterType::Bool) {
    parameter.defaultBool = record.Bool("default");
  }
  return parameter;
}

// Needs layer.states to be complete, since the result is a position in that vector. The role only
// words the error.
size_t StateIndex(const AnimatorController::Layer& layer, const std::string& name, std::string_view role) {
  const auto found = std::ranges::find(layer.states, name, &AnimatorController::State::name);
  if (found == layer.states.end()) {
    throw Error(ErrorKind::Json, fmt::format("layer {} has no {} state {}", layer.name, role, name));
  }
  return static_cast<size_t>(found - layer.states.begin());
}

AnimatorController::Transition ReadTransition(const JsonRecord& record, const AnimatorController::Layer& layer,
                                              std::span<const AnimatorController::Parameter> parameters) {
  AnimatorController::Transition transition;
  const std::string from = record.Text("from");
  // "*" is tested before the lookup, so it never names a source state, while as a target it is
  // looked up like other names.
  transition.from = from == "*" ? AnimatorController::kAnyState : StateIndex(layer, from, "source");
  transition.to = StateIndex(layer, record.Text("to"), "target");
  const std::string trigger = record.Text("trigger");
  if (!trigger.empty()) {
    const auto found = std::ranges::find(parameters, trigger, &AnimatorController::Parameter::name);
    if (found == parameters.end() || found->type != AnimatorController::ParameterType::Trigger) {
      throw Error(ErrorKind::Json, fmt::format("layer {}: {} is not a trigger parameter", layer.name, trigger));
    }
    transition.trigger = found->hash;
  }
  transition.atEnd = record.Bool("atEnd");
  // A trigger of 0 stands for none. With "trigger" empty and "atEnd" true the transition passes;
  // with "atEnd" false as well nothing could ever fire it, so it is refused.
  if (transition.trigger == 0 && !transition.atEnd) {
    throw Error(ErrorKind::Json, fmt::format("layer {}: a transition to {} needs a trigger or atEnd", layer.name,
                                             layer.states[transition.to].name));
  }
  // A negative duration such as -0.5 becomes 0.
  transition.duration = std::max(0.0f, record.Float("duration"));
  return transition;
}

AnimatorController::Layer ReadLayer(const JsonRecord& record,
                                    std::span<const AnimatorController::Parameter> parameters) {
  AnimatorController::Layer layer;
  layer.name = record.Text("name");
  // Must come before the states are read, because their full paths start with the layer's name.
  if (layer.name.empty()) layer.name = "Base Layer";
  layer.states = record.List("states", [&](const JsonRecord& state) {
    AnimatorController::State read;
    read.name = state.Text("name");
    if (read.name.empty()) throw Error(ErrorKind::Json, "an animator state must have a name");
    read.fullPath = layer.name + "." + read.name;
    // Both hashes are kept so that FindState accepts either form: in "Base Layer", the state
    // "Idle" is found by the hash of "Base Layer.Idle" or of "Idle".
    read.fullPathHash = Animator::StringToHash(read.fullPath);
    read.shortNameHash = Animator::StringToHash(read.name);
    read.clip = state.Reference<AnimationClip>("clip");
    read.speed = state.Float("speed", 1);
    // The fallback is the clip's own setting, or false for a state without a clip.
    read.loop = state.Bool("loop", read.clip && read.clip->Loop());
    return read;
  });
  // StateIndex stops at the first match, so a second state of the same name could not be reached
  // by a transition or as the default.
  for (size_t i = 0; i < layer.states.size(); ++i) {
    for (size_t j = i + 1; j < layer.states.size(); ++j) {
      if (layer.states[i].name == layer.states[j].name) {
        throw Error(ErrorKind::Json, fmt::format("layer {} names state {} twice", layer.name, layer.states[i].name));
      }
    }
  }
  const std::string initial = record.Text("defaultState");
  if (!initial.empty()) layer.defaultState = StateIndex(layer, initial, "default");
  // The lambda reads the layer while its transitions are still being gathered, which works because
  // its name and states are already complete.
  layer.transitions = record.List(
      "transitions", [&](const JsonRecord& transition) { return ReadTransition(transition, layer, parameters); });
  return layer;
}

}  // namespace

std::unique_ptr<AnimatorController> AnimatorController::FromRecord(const JsonRecord& record) {
  std::vector<Parameter> parameters = record.List("parameters", ReadParameter);
  // Checked before the layers are read: a trigger name is resolved to the first parameter so
  // named, and a repeat with another type would be hidden.
  for (size_t i = 0; i < parameters.size(); ++i) {
    for (size_t j = i + 1; j < parameters.size(); ++j) {
      if (parameters[i].name == parameters[j].name) {
        throw Error(ErrorKind::Json, fmt::format("parameter {} is declared twice", parameters[i].name));
      }
    }
  }
  std::vector<Layer> layers =
      record.List("layers", [&](const JsonRecord& layer) { return ReadLayer(layer, parameters); });
  return std::make_unique<AnimatorController>(std::move(layers), std::move(parameters));
}

// Hash 0 means "no parameter" and gives null even if an entry held it. The result points into
// parameters_, so it lasts no longer than the controller.
const AnimatorController::Parameter* AnimatorController::FindParameter(int32_t hash) const {
  const auto found = std::ranges::find(parameters_, hash, &Parameter::hash);
  return hash != 0 && found != parameters_.end() ? &*found : nullptr;
}

const AnimationClip* AnimatorController::FindClip(std::string_view name) const {
  for (const Layer& layer : layers_) {
    for (const State& state : layer.states) {
      // The name is compared with the state's own clip, but the result goes through the virtual
      // ClipOf. In an override controller that replaces "Run" by "Sprint", asking for "Run"
      // therefore returns the "Sprint" clip.
      if (state.clip && state.clip->Name() == name) return ClipOf(state).Get();
    }
  }
  return nullptr;
}

// Within the layer the first state matching either hash wins. Hash 0 is refused because it marks
// the absence of a state.
const AnimatorController::State* AnimatorController::FindState(int layer, int32_t hash) const {
  if (layer < 0 || static_cast<size_t>(layer) >= layers_.size() || hash == 0) return nullptr;
  for (const State& state : layers_[static_cast<size_t>(layer)].states) {
    if (state.fullPathHash == hash || state.shortNameHash == hash) return &state;
  }
  return nullptr;
}

std::vector<AssetRef<AnimationClip>> AnimatorController::Clips() const {
  std::vector<AssetRef<AnimationClip>> clips;
  for (const Layer& layer : layers_) {
    // Takes the state's own clip, not ClipOf, so an override controller still lists the base's
    // clips. States without a clip add a null entry, which keeps one entry per state.
    for (const State& state : layer.states) clips.push_back(state.clip);
  }
  return clips;
}

}  // namespace Kelvox::Platform
