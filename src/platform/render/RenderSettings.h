#pragma once
// Scene-wide render state. Nothing is drawn; what a frame would do is state the game reads and tests set. Reached
// through the runtime that owns it; without a runtime every frame renders.

#include "platform/core/Color.h"

namespace Kelvox::Platform {

// Linear distance fog: none before `start`, full `color` from `end` on.
struct FogSettings {
  bool enabled = false;
  Color color{0.5f, 0.5f, 0.5f, 1};
  float start = 0;
  float end = 300;
  constexpr bool operator==(const FogSettings&) const = default;
};

class RenderSettings {
 public:
  // Whether the frame now running will be drawn: on-demand rendering may skip frames. True unless cleared.
  static bool WillCurrentFrameRender();
  static void SetWillCurrentFrameRender(bool willRender);
  // Scene fog; off until set.
  static void SetFog(bool enabled, Color color, float start, float end);
  static FogSettings Fog();

 private:
  bool willCurrentFrameRender_ = true;
  FogSettings fog_{};
};

}  // namespace Kelvox::Platform
