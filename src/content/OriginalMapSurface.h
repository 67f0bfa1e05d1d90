#pragma once
// A UI element that draws a map texture as a custom mesh, as a rectangle cut to the element or as a disc (the
// round minimap), and converts between world points and element points so that marks can be placed on it and
// taps read from it. World points are 2D with the map's origin at (0, 0) and its far corner at Extent; the
// second coordinate is the world's z, and it grows downwards on the element as the element's y does.

#include <cstdint>
#include <vector>

#include "platform/assets/AssetRef.h"
#include "platform/assets/Texture.h"
#include "platform/core/Vec2.h"
#include "platform/ui/Element.h"
#include "platform/ui/MeshWriter.h"

namespace Kelvox::Network {

class OriginalMapSurface : public Platform::Element {
 public:
  static constexpr int DiscPoints = 80;

  // The owner sets these and asks for a repaint (MarkDirtyRepaint).
  Platform::AssetRef<Platform::Texture> Texture{};
  // The world size the whole texture covers.
  Platform::Vec2 Extent{};
  // The world point shown at the centre of the content rectangle.
  Platform::Vec2 Center{};
  // Element units per world unit.
  float PixelsPerMeter = 1;
  bool Circular = false;

  OriginalMapSurface();

  // World point to element point.
  Platform::Vec2 Project(Platform::Vec2 world) const;
  // Element point to world point; Center when the scale is not positive.
  Platform::Vec2 Unproject(Platform::Vec2 element) const;
  // Writes the map's mesh, or nothing while there is no loaded texture, an extent is not positive, the content
  // rectangle is less than a unit wide, the scale is not positive or the map lies outside the element.
  void Draw(Platform::MeshWriter& writer);

 private:
  bool Drawable(const Platform::Rect& content) const;
  Platform::Vec2 ToElement(Platform::Vec2 centre, Platform::Vec2 world) const;
  Platform::Vec2 ToWorld(Platform::Vec2 centre, Platform::Vec2 element) const;
  void Rectangle(const Platform::Rect& content, Platform::Vec2 a, Platform::Vec2 b);
  void Disc(const Platform::Rect& content, Platform::Vec2 a, Platform::Vec2 b);
  void Emit(Platform::MeshWriter& writer, Platform::Vec2 centre);

  // Kept between repaints, so that a repaint allocates nothing once they have grown.
  std::vector<Platform::Vec2> polygon_{};
  std::vector<Platform::Vec2> clipped_{};
  std::vector<Platform::UiVertex> vertices_{};
  std::vector<uint16_t> indices_{};
};

}  // namespace Kelvox::Network
