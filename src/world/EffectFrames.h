#pragma once
// Frame arithmetic shared by the keyed effects: frame numbers from elapsed time that stay defined for any input
// (a non-finite or huge quotient saturates instead of overflowing), indices that wrap into a list whatever their
// sign, and per-frame visibility where a missing entry means fully visible.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kelvox::World::EffectFrames {

// A frame number far beyond any effect's length, yet safe to multiply by a frame count.
inline constexpr int64_t kFrameLimit = int64_t{1} << 40;

// floor(elapsed / delay); NaN reads as frame -1 (hidden), infinities saturate.
inline int64_t FrameAt(double elapsed, double delay) {
  const double frame = std::floor(elapsed / delay);
  if (std::isnan(frame)) return -1;
  if (frame >= static_cast<double>(kFrameLimit)) return kFrameLimit;
  if (frame <= -static_cast<double>(kFrameLimit)) return -kFrameLimit;
  return static_cast<int64_t>(frame);
}

// `index` mod `count`, in 0 … count - 1 also for negative indices; count must not be 0.
inline size_t Wrap(int64_t index, size_t count) {
  const auto n = static_cast<int64_t>(count);
  const int64_t r = index % n;
  return static_cast<size_t>(r < 0 ? r + n : r);
}

inline float VisibilityAt(const std::vector<float>& visibility, size_t index) {
  return index < visibility.size() ? visibility[index] : 1.0f;
}

}  // namespace Kelvox::World::EffectFrames
