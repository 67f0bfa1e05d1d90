#pragma once
// How a panel maps screen pixels to panel units, and where it sits among panels. Documents share these by
// pointer; a Part that needs its own makes a copy.

#include "platform/assets/AssetRef.h"
#include "platform/assets/StyleSheetAsset.h"
#include "platform/core/Vec2.h"

namespace Kelvox::Platform {

struct PanelSettings {
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

  ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
  // The constant pixel scale, and a factor on top of the other modes.
  float scale = 1;
  Vec2 referenceResolution{1200, 800};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  // 0 follows the width, 1 the height; between, the two are blended logarithmically.
  float match = 0;
  // Higher orders are in front: pointers go to them first.
  float sortingOrder = 0;
  // Recorded; nothing applies it.
  AssetRef<StyleSheetAsset> themeStyleSheet{};

  // Panel units per screen pixel's inverse: screen size / Scale is the panel's layout size.
  float ScaleFor(Vec2 screenPixels) const;
};

}  // namespace Kelvox::Platform
