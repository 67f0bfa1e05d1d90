#pragma once
// A controller that plays another controller's states with some of their clips replaced. It holds its own copy of
// the base's states and parameters, so an animator switched to it finds the same states by name. The pairs it
// holds are kept in the order they were first set.

#include <utility>
#include <vector>

#include "platform/animation/AnimatorController.h"

namespace Kelvox::Platform {

class AnimatorOverrideController : public AnimatorController {
 public:
  using Pair = std::pair<AssetRef<AnimationClip>, AssetRef<AnimationClip>>;

  explicit AnimatorOverrideController(AssetRef<AnimatorController> base);

  const AssetRef<AnimatorController>& Base() const { return base_; }
  // Replaces `original`, one of the base's clips, by `replacement`; a null replacement or the original itself
  // removes the pair. A clip the base does not play is ignored (false).
  bool SetOverride(const AnimationClip& original, AssetRef<AnimationClip> replacement);
  // Every (original, replacement) pair in force.
  const std::vector<Pair>& Overrides() const { return overrides_; }
  // The replacement of `original`, or `original` itself.
  const AssetRef<AnimationClip>& Overriding(const AssetRef<AnimationClip>& original) const;

  const AssetRef<AnimationClip>& ClipOf(const State& state) const override { return Overriding(state.clip); }
  // A base clip of that name (as it plays now), else a replacement of that name.
  const AnimationClip* FindClip(std::string_view name) const override;

 private:
  AssetRef<AnimatorController> base_;
  std::vector<Pair> overrides_;
};

}  // namespace Kelvox::Platform
