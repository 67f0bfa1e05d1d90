#pragma once
// The states an animator can be in, by layer, each playing one clip, with the parameters its transitions read.
// Stored under the tag "animator" as
//   {"parameters": [{"name", "type": "trigger" | "bool" | "float", "default"}],
//    "layers": [{"name": "Base Layer", "defaultState": "Idle",
//                "states": [{"name", "clip", "speed", "loop"}],
//                "transitions": [{"from": state or "*", "to": state, "trigger": parameter, "atEnd": bool,
//                                 "duration": seconds}]}]}.
// Clips are assets of the same pack. A layer without a default state starts in its first state. A state loops
// as its clip does unless it says "loop" itself. A transition from "*" leaves any state; it fires on its trigger,
// or (with "atEnd") once the source state's clip has run through, or on both together.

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
  // Error(Json) for a state without a name, a repeated state name within a layer, an unknown default state, a
  // parameter without a name or of an unknown type, or a transition naming an unknown state or trigger, or with
  // no condition at all.
  static std::unique_ptr<AnimatorController> FromRecord(const JsonRecord& record);

  enum class ParameterType { Trigger, Bool, Float };
  struct Parameter {
    std::string name;
    int32_t hash = 0;
    ParameterType type = ParameterType::Float;
    float defaultFloat = 0;
    bool defaultBool = false;
  };
  struct State {
    std::string name;
    // "Layer.State".
    std::string fullPath;
    int32_t fullPathHash = 0;
    int32_t shortNameHash = 0;
    AssetRef<AnimationClip> clip{};
    float speed = 1;
    bool loop = false;
  };
  struct Transition {
    // Index of the source state; kAnyState for every state.
    size_t from = kAnyState;
    size_t to = 0;
    // Hash of a trigger parameter; 0 for none.
    int32_t trigger = 0;
    bool atEnd = false;
    float duration = 0;
  };
  static constexpr size_t kAnyState = static_cast<size_t>(-1);
  struct Layer {
    std::string name;
    std::vector<State> states;
    size_t defaultState = 0;
    std::vector<Transition> transitions;
  };

  explicit AnimatorController(std::vector<Layer> layers, std::vector<Parameter> parameters = {})
      : layers_(std::move(layers)), parameters_(std::move(parameters)) {}
  std::span<const Layer> Layers() const { return layers_; }
  std::span<const Parameter> Parameters() const { return parameters_; }
  const Parameter* FindParameter(int32_t hash) const;
  // By the hash of the short name or the full path; null when the layer or the state does not exist.
  const State* FindState(int layer, int32_t hash) const;
  // Every clip of every state, in order (repeats kept), as the controller was built.
  std::vector<AssetRef<AnimationClip>> Clips() const;

  // The clip a state plays: its own, unless an override controller replaces it.
  virtual const AssetRef<AnimationClip>& ClipOf(const State& state) const { return state.clip; }
  // The clip played in place of the controller's clip of that name (the first state's clip so named); null when
  // no state plays a clip of that name.
  virtual const AnimationClip* FindClip(std::string_view name) const;

 protected:
  std::vector<Layer> layers_;
  std::vector<Parameter> parameters_;
};

}  // namespace Kelvox::Platform
