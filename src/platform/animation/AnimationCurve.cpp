/*
 * Sorts a curve's keys once on construction, so that Evaluate can find the two keys around a time
 * by binary search.
 */
#include "platform/animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>


namespace Kelvox::Platform {

AnimationCurve::AnimationCurve(std::vector<Key> keys) : keys_(std::move(keys)) {
  std::ranges::stable_sort(keys_, {}, &Key::time);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (std::isnan(time) || time <= keys_.front().time) return keys_.front().value;
  // With both ends handled by now, the search below finds neither the first key nor the end, so
  // next - 1 and next both exist.
  if (time >= keys_.back().time) return keys_.back().value;
  // The first key after `time`; the one before it starts the span.
  const auto next = std::ranges::upper_bound(keys_, time, {}, &Key::time);
  const Key& a = *(next - 1);
  const Key& b = *next;
  const float span = b.time - a.time;
  if (!(span > 0)) return b.value;
  const float s = (time - a.time) / span;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time, hence the factor span. Halfway, the four weights are
  // 0.5, 0.125, 0.5 and -0.125.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace Kelvox::Platform
