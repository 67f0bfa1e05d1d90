/*
 * Advances the scaled and unscaled clocks together, once per frame.
 */
#include "platform/scene/FrameTime.h"

#include <cmath>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

void FrameTime::SetTimeScale(float scale) {
  if (!std::isfinite(scale) || scale < 0) throw Error(ErrorKind::Argument, "The time scale must be 0 or more.");
  timeScale_ = scale;
}

void FrameTime::BeginFrame(double seconds) {
  // A negative or NaN length counts as 0, yet the frame is still counted. With scale 0.5, 0.02 s
  // adds 0.01 to game time.
  const double unscaled = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
  unscaledDeltaTime_ = unscaled;
  deltaTime_ = unscaled * timeScale_;
  unscaledTime_ += unscaled;
  time_ += deltaTime_;
  ++frameCount_;
}

}  // namespace Kelvox::Platform
