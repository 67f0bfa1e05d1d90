#pragma once
// How a spatial source's volume falls with the listener's distance between its minimum and maximum distance.

namespace Kelvox::Platform {

enum class AudioRolloff {
  Logarithmic,
  Linear,
  // Full volume up to the maximum distance, silent beyond.
  Flat,
};

}  // namespace Kelvox::Platform
