#pragma once
// What an animator reports of a layer's current or next state. A default one (hash 0) means "none".

#include <cstdint>
#include <string_view>

namespace Kelvox::Platform {

struct AnimatorStateInfo {
  // Hash of "Layer.State" and of "State" (Animator::StringToHash).
  int32_t fullPathHash = 0;
  int32_t shortNameHash = 0;
  // Seconds played over the clip length; past 1 once the clip has run through (its whole part counts loops).
  float normalizedTime = 0;
  float length = 0;
  float speed = 1;
  bool loop = false;

  bool Valid() const { return fullPathHash != 0; }
  // The short name or the full path.
  bool IsName(std::string_view name) const;
};

}  // namespace Kelvox::Platform
