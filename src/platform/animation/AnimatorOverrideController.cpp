/*
 * Plays a copy of another controller's states with some clips swapped. SetOverride maintains a
 * list of pairs keyed by clip identity, not by name, and Overriding consults it whenever ClipOf is
 * asked what a state plays. The copied states keep their original clips, so removing a pair brings
 * the original back.
 */
#include "platform/animation/AnimatorOverrideController.h"

#include <algorithm>

namespace Kelvox::Platform {

namespace {

std::vector<AnimatorController::Layer> LayersOf(const AssetRef<AnimatorController>& base) {
  if (!base) return {};
  return {base->Layers().begin(), base->Layers().end()};
}

std::vector<AnimatorController::Parameter> ParametersOf(const AssetRef<AnimatorController>& base) {
  if (!base) return {};
  return {base->Parameters().begin(), base->Parameters().end()};
}

}  // namespace

// The base class is initialized before base_, so both copies are taken before the reference is
// moved from. A null base gives no layers and no parameters.
AnimatorOverrideController::AnimatorOverrideController(AssetRef<AnimatorController> base)
    : AnimatorController(LayersOf(base), ParametersOf(base)), base_(std::move(base)) {}

bool AnimatorOverrideController::SetOverride(const AnimationClip& original, AssetRef<AnimationClip> replacement) {
  // The pair stores an AssetRef but the caller passes a plain reference, so one is borrowed from a
  // state playing the clip. It stays null if none does.
  AssetRef<AnimationClip> key;
  for (const Layer& layer : layers_) {
    for (const State& state : layer.states) {
      if (state.clip.Get() == &original) key = state.clip;
    }
  }
  if (!key) return false;
  const auto found = std::ranges::find_if(overrides_, [&](const Pair& pair) { return pair.first.Get() == &original; });
  if (!replacement || replacement.Get() == &original) {
    if (found != overrides_.end()) overrides_.erase(found);
    return true;
  }
  if (found != overrides_.end()) {
    found->second = std::move(replacement);
  } else {
    overrides_.emplace_back(std::move(key), std::move(replacement));
  }
  return true;
}

const AssetRef<AnimationClip>& AnimatorOverrideController::Overriding(const AssetRef<AnimationClip>& original) const {
  if (original.Get() == nullptr) return original;
  for (const Pair& pair : overrides_) {
    if (pair.first.Get() == original.Get()) return pair.second;
  }
  return original;
}

const AnimationClip* AnimatorOverrideController::FindClip(std::string_view name) const {
  if (const AnimationClip* clip = AnimatorController::FindClip(name)) return clip;
  for (const Pair& pair : overrides_) {
    // The replacement can be dereferenced because SetOverride never stores a null one.
    if (pair.second->Name() == name) return pair.second.Get();
  }
  return nullptr;
}

}  // namespace Kelvox::Platform
