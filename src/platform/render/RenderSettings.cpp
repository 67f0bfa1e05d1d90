#include "platform/render/RenderSettings.h"

#include "platform/scene/Runtime.h"

namespace Kelvox::Platform {

bool RenderSettings::WillCurrentFrameRender() {
  return !Runtime::Exists() || Runtime::Current().Get<RenderSettings>().willCurrentFrameRender_;
}

void RenderSettings::SetWillCurrentFrameRender(bool willRender) {
  Runtime::Current().Get<RenderSettings>().willCurrentFrameRender_ = willRender;
}

}  // namespace Kelvox::Platform
