#pragma once
// An axis-aligned rectangle: position of its minimum corner and size. A screen rectangle has its origin at the
// bottom left, in pixels; a UI rectangle at the top left with y growing down, in panel units.

#include "platform/core/Vec2.h"

namespace Kelvox::Platform {

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  static constexpr Rect MinMax(float xMin, float yMin, float xMax, float yMax) {
    return {xMin, yMin, xMax - xMin, yMax - yMin};
  }

  constexpr float XMin() const { return x; }
  constexpr float YMin() const { return y; }
  constexpr float XMax() const { return x + width; }
  constexpr float YMax() const { return y + height; }
  constexpr Vec2 Position() const { return {x, y}; }
  constexpr Vec2 Size() const { return {width, height}; }
  constexpr Vec2 Center() const { return {x + width / 2, y + height / 2}; }

  // Minimum edges inside, maximum edges outside, so adjacent rectangles never both contain a point.
  constexpr bool Contains(Vec2 p) const { return p.x >= XMin() && p.x < XMax() && p.y >= YMin() && p.y < YMax(); }
  constexpr bool Overlaps(const Rect& o) const {
    return o.XMax() > XMin() && o.XMin() < XMax() && o.YMax() > YMin() && o.YMin() < YMax();
  }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace Kelvox::Platform
