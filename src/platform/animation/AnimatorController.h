#pragma once
// The states an animator can be in, by layer, each playing one clip. Stored under the tag "animator" as
// {"layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [{"name", "clip", "speed"}]}]}; clips are
// assets of the same pack. A layer without a default state starts in its first state.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/assets/Asset.h"
#include "platform/assets/AssetRef.h"

namespace Kelvox::Platform {

class JsonRecord;

class AnimatorController : public Asset {
 public:
  static constexpr std::string_view kTag = "animator";
  static bool Accepts(std::string_view tag) { return tag == kTag; }
  // Error(Json) for a state without a name, a repeated state name within a layer, or an unknown default state.
  static std::unique_ptr<AnimatorController> FromRecord(const JsonRecord& record);

  struct State {
    std::string name;
    // "Layer.State".
    std::string fullPath;
    int32_t fullPathHash = 0;
    int32_t shortNameHash = 0;
    AssetRef<AnimationClip> clip{};
    float speed = 1;
  };
  struct Layer {
    std::string name;
    std::vector<State> states;
    size_t defaultState = 0;
  };

  explicit AnimatorController(std::vector<Layer> layers) : layers_(std::move(layers)) {}
  std::span<const Layer> Layers() const { return layers_; }
  // By the hash of the short name or the full path; null when the layer or the state does not exist.
  const State* FindState(int layer, int32_t hash) const;
  // Every clip of every state, in order (repeats kept).
  std::vector<AssetRef<AnimationClip>> Clips() const;

 private:
  std::vector<Layer> layers_;
};

}  // namespace Kelvox::Platform
