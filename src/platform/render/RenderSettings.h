#pragma once
// Scene-wide render state. Nothing is drawn; what a frame would do is state the game reads and tests set. Reached
// through the runtime that owns it; without a runtime every frame renders.

namespace Kelvox::Platform {

class RenderSettings {
 public:
  // Whether the frame now running will be drawn: on-demand rendering may skip frames. True unless cleared.
  static bool WillCurrentFrameRender();
  static void SetWillCurrentFrameRender(bool willRender);

 private:
  bool willCurrentFrameRender_ = true;
};

}  // namespace Kelvox::Platform
