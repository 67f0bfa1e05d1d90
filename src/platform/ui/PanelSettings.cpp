#include "platform/ui/PanelSettings.h"

#include <algorithm>
#include <cmath>

namespace Kelvox::Platform {

float PanelSettings::ScaleFor(Vec2 screen) const {
  if (scaleMode != ScaleMode::ScaleWithScreenSize) return scale;
  if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return scale;
  const float byWidth = screen.x / referenceResolution.x;
  const float byHeight = screen.y / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(byWidth, byHeight) * scale;
    case ScreenMatchMode::Shrink:
      return std::max(byWidth, byHeight) * scale;
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blending the logarithms keeps a screen twice as wide and half as high at scale 1 for match 0.5.
  const float weight = std::clamp(match, 0.0f, 1.0f);
  const float blended = std::log2(byWidth) * (1 - weight) + std::log2(byHeight) * weight;
  return std::exp2(blended) * scale;
}

}  // namespace Kelvox::Platform
