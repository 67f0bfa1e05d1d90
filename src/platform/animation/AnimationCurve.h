#pragma once
// A value over time given by keys with in and out tangents: cubic Hermite between neighbouring keys, and the
// first or last key's value before the first and after the last (clamped, no extrapolation). A curve without keys
// is 0; a NaN time reads the first key.

#include <vector>

namespace Kelvox::Platform {

class AnimationCurve {
 public:
  struct Key {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
  };

  AnimationCurve() = default;
  // The keys are sorted by time (keys at equal times keep their order).
  explicit AnimationCurve(std::vector<Key> keys);
  static AnimationCurve Constant(float value) { return AnimationCurve({Key{0, value, 0, 0}}); }

  float Evaluate(float time) const;
  const std::vector<Key>& Keys() const { return keys_; }

 private:
  std::vector<Key> keys_;
};

}  // namespace Kelvox::Platform
