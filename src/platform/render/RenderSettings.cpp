/*
 * Static access to the render state held by the current runtime. Both getters fall back to
 * defaults when no runtime exists; the setters go straight to Runtime::Current(), having nowhere
 * else to store a value.
 */
#include "platform/render/RenderSettings.h"

#include "platform/scene/Runtime.h"

namespace Kelvox::Platform {

bool RenderSettings::WillCurrentFrameRender() {
  return !Runtime::Exists() || Runtime::Current().Get<RenderSettings>().willCurrentFrameRender_;
}

void RenderSettings::SetWillCurrentFrameRender(bool willRender) {
  Runtime::Current().Get<RenderSettings>().willCurrentFrameRender_ = willRender;
}

void RenderSettings::SetFog(bool enabled, Color color, float start, float end) {
  Runtime::Current().Get<RenderSettings>().fog_ = {enabled, color, start, end};
}

FogSettings RenderSettings::Fog() {
  return Runtime::Exists() ? Runtime::Current().Get<RenderSettings>().fog_ : FogSettings{};
}

}  // namespace Kelvox::Platform
