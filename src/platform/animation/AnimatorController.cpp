#include "platform/animation/AnimatorController.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/animation/Animator.h"
#include "platform/assets/JsonRecord.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform {

namespace {

AnimatorController::Layer ReadLayer(const JsonRecord& record) {
  AnimatorController::Layer layer;
  layer.name = record.Text("name");
  if (layer.name.empty()) layer.name = "Base Layer";
  layer.states = record.List("states", [&](const JsonRecord& state) {
    AnimatorController::State read;
    read.name = state.Text("name");
    if (read.name.empty()) throw Error(ErrorKind::Json, "an animator state must have a name");
    read.fullPath = layer.name + "." + read.name;
    read.fullPathHash = Animator::StringToHash(read.fullPath);
    read.shortNameHash = Animator::StringToHash(read.name);
    read.clip = state.Reference<AnimationClip>("clip");
    read.speed = state.Float("speed", 1);
    return read;
  });
  for (size_t i = 0; i < layer.states.size(); ++i) {
    for (size_t j = i + 1; j < layer.states.size(); ++j) {
      if (layer.states[i].name == layer.states[j].name) {
        throw Error(ErrorKind::Json, fmt::format("layer {} names state {} twice", layer.name, layer.states[i].name));
      }
    }
  }
  const std::string initial = record.Text("defaultState");
  if (!initial.empty()) {
    const auto found = std::ranges::find(layer.states, initial, &AnimatorController::State::name);
    if (found == layer.states.end()) {
      throw Error(ErrorKind::Json, fmt::format("layer {} has no default state {}", layer.name, initial));
    }
    layer.defaultState = static_cast<size_t>(found - layer.states.begin());
  }
  return layer;
}

}  // namespace

std::unique_ptr<AnimatorController> AnimatorController::FromRecord(const JsonRecord& record) {
  return std::make_unique<AnimatorController>(record.List("layers", ReadLayer));
}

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
    for (const State& state : layer.states) clips.push_back(state.clip);
  }
  return clips;
}

}  // namespace Kelvox::Platform
