/*
 * Draws a map texture as a clipped polygon and converts points between world and element space. On
 * a repaint, Draw places the map's two corners in element space, lets Rectangle or Disc build the
 * visible outline in polygon_, and has Emit turn it into textured triangles. Project, Unproject
 * and the drawing share ToElement and ToWorld, so marks and taps agree with the picture. The
 * buffers are members reused between repaints, and Emit relies on the checks in Drawable.
 */
#include "content/OriginalMapSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Kelvox::Network {

namespace {

using Platform::Rect;
using Platform::Vec2;

constexpr float kMinimumContentWidth = 1;
constexpr size_t kMinimumPolygon = 3;

// The disc's points on the unit circle, point k at the angle 2πk / DiscPoints.
const std::array<Vec2, OriginalMapSurface::DiscPoints>& UnitCircle() {
  // Computed on the first call and shared by all surfaces afterwards.
  static const auto circle = [] {
    std::array<Vec2, OriginalMapSurface::DiscPoints> points{};
    for (int k = 0; k < OriginalMapSurface::DiscPoints; ++k) {
      const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(k) / OriginalMapSurface::DiscPoints;
      points[static_cast<size_t>(k)] = {std::cos(angle), std::sin(angle)};
    }
    return points;
  }();
  return circle;
}

// One pass of polygon clipping against a half-plane: `inside` tells a point's side, `cross` the interpolation
// factor at which an edge crosses the boundary.
template <class Inside, class Cross>
void ClipPass(const std::vector<Vec2>& in, std::vector<Vec2>& out, Inside inside, Cross cross) {
  out.clear();
  if (in.empty()) return;
  // Starting from the last vertex makes the closing edge, from last to first, part of the walk.
  Vec2 previous = in.back();
  bool previousInside = inside(previous);
  for (const Vec2& current : in) {
    const bool currentInside = inside(current);
    if (currentInside != previousInside) {
      // `cross` is asked only when the two ends lie on different sides, so its divisor is not
      // zero. From x = -2 to x = 6 with the boundary at 0, t is 2 / 8 = 0.25. The clamp keeps
      // rounding from placing the point beyond the edge.
      const float t = std::clamp(cross(previous, current), 0.0f, 1.0f);
      out.push_back(previous + (current - previous) * t);
    }
    if (currentInside) out.push_back(current);
    previous = current;
    previousInside = currentInside;
  }
}

}  // namespace

OriginalMapSurface::OriginalMapSurface() {
  // The generator holds `this`, so the element must stay at the same address while it is in use.
  SetMeshGenerator([this](Platform::MeshWriter& writer) { Draw(writer); });
}

Vec2 OriginalMapSurface::Project(Vec2 world) const { return ToElement(ContentRect().Center(), world); }

Vec2 OriginalMapSurface::Unproject(Vec2 element) const { return ToWorld(ContentRect().Center(), element); }

Vec2 OriginalMapSurface::ToElement(Vec2 centre, Vec2 world) const {
  // With Center (100, 100) and a scale of 2, world point (110, 100) lands 20 units right of the
  // centre.
  return centre + (world - Center) * PixelsPerMeter;
}

Vec2 OriginalMapSurface::ToWorld(Vec2 centre, Vec2 element) const {
  if (!(PixelsPerMeter > 0)) return Center;
  return Center + (element - centre) / PixelsPerMeter;
}

bool OriginalMapSurface::Drawable(const Rect& content) const {
  // Written so that NaN fails each test too.
  return Texture && Extent.x > 0 && Extent.y > 0 && content.width >= kMinimumContentWidth && PixelsPerMeter > 0;
}

void OriginalMapSurface::Draw(Platform::MeshWriter& writer) {
  // Cleared before any return, because Rectangle adds nothing when there is no overlap and Disc
  // appends to what is there.
  polygon_.clear();
  const Rect content = ContentRect();
  if (!Drawable(content)) return;
  const Vec2 centre = content.Center();
  const Vec2 a = ToElement(centre, {0, 0});
  const Vec2 b = ToElement(centre, Extent);
  if (Circular) {
    Disc(content, a, b);
  } else {
    Rectangle(content, a, b);
  }
  if (polygon_.size() >= kMinimumPolygon) Emit(writer, centre);
}

void OriginalMapSurface::Rectangle(const Rect& content, Vec2 a, Vec2 b) {
  const float x0 = std::max(content.XMin(), a.x);
  const float x1 = std::min(content.XMax(), b.x);
  const float y0 = std::max(content.YMin(), a.y);
  const float y1 = std::min(content.YMax(), b.y);
  // The negated form also rejects NaN, besides a map that lies outside the element or only touches
  // its edge.
  if (!(x0 < x1) || !(y0 < y1)) return;
  polygon_.insert(polygon_.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

void OriginalMapSurface::Disc(const Rect& content, Vec2 a, Vec2 b) {
  const Vec2 centre = content.Center();
  const float radius = std::min(content.width, content.height) / 2;
  for (const Vec2& unit : UnitCircle()) polygon_.push_back(centre + unit * radius);
  // The four passes cut at the map's left, right, top and bottom, swapping the two buffers each
  // time. Their number must stay even for the result to end in polygon_, which Draw reads.
  ClipPass(polygon_, clipped_, [&](Vec2 p) { return p.x >= a.x; },
           [&](Vec2 p, Vec2 q) { return (a.x - p.x) / (q.x - p.x); });
  ClipPass(clipped_, polygon_, [&](Vec2 p) { return p.x <= b.x; },
           [&](Vec2 p, Vec2 q) { return (b.x - p.x) / (q.x - p.x); });
  ClipPass(polygon_, clipped_, [&](Vec2 p) { return p.y >= a.y; },
           [&](Vec2 p, Vec2 q) { return (a.y - p.y) / (q.y - p.y); });
  ClipPass(clipped_, polygon_, [&](Vec2 p) { return p.y <= b.y; },
           [&](Vec2 p, Vec2 q) { return (b.y - p.y) / (q.y - p.y); });
}

void OriginalMapSurface::Emit(Platform::MeshWriter& writer, Vec2 centre) {
  vertices_.clear();
  indices_.clear();
  for (const Vec2& position : polygon_) {
    const Vec2 world = ToWorld(centre, position);
    // The second texture coordinate is flipped: world y 0 maps to 1 and the far edge to 0.
    // Drawable has already ensured that neither extent is zero.
    vertices_.push_back({{position.x, position.y, Platform::UiVertex::NearZ},
                         Platform::Color::White(),
                         {world.x / Extent.x, 1 - world.y / Extent.y}});
  }
  // A fan from the first vertex: clipping a convex polygon keeps it convex, so the fan covers it exactly.
  for (size_t j = 1; j + 1 < polygon_.size(); ++j) {
    // Four vertices give the triangles 0, 1, 2 and 0, 2, 3. Each clip pass adds at most one vertex
    // to a convex outline, so a disc has at most 84, well within 16-bit indices.
    indices_.insert(indices_.end(), {0, static_cast<uint16_t>(j), static_cast<uint16_t>(j + 1)});
  }
  writer.Allocate(vertices_, indices_, Texture);
}

}  // namespace Kelvox::Network
