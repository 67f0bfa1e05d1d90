#pragma once
// An animation clip as the headless engine knows it: a length, whether it loops, and its events in time order
// (no poses). Stored under the tag "clip" as {"length": s, "loop": bool, "events": [{"time", "function",
// "intParameter", "floatParameter", "stringParameter"}]}.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Asset.h"

namespace Kelvox::Platform {

class JsonRecord;

// One event of a clip: the method name it calls on the object's handlers, with its parameters.
struct AnimationEventDefinition {
  float time = 0;
  std::string function{};
  int32_t intParameter = 0;
  float floatParameter = 0;
  std::string stringParameter{};
};

class AnimationClip : public Asset {
 public:
  static constexpr std::string_view kTag = "clip";
  static bool Accepts(std::string_view tag) { return tag == kTag; }
  // Error(Json) for a negative length or an event without a function name.
  static std::unique_ptr<AnimationClip> FromRecord(const JsonRecord& record);

  AnimationClip(float length, bool loop, std::vector<AnimationEventDefinition> events);
  float Length() const { return length_; }
  bool Loop() const { return loop_; }
  // Sorted by time (stable for equal times).
  std::span<const AnimationEventDefinition> Events() const { return events_; }

 private:
  float length_;
  bool loop_;
  std::vector<AnimationEventDefinition> events_;
};

}  // namespace Kelvox::Platform
