#pragma once
// The pieces every collider's casts are built from: a ray clipped to an axis-aligned box, and where a sphere whose
// centre moves along a ray first touches a point-sphere, a segment or a triangle. Directions are unit length; a
// sphere that already touches the feature at the ray's origin does not meet it.

#include <optional>

#include "platform/core/Vec3.h"

namespace Kelvox::Platform::SweepGeometry {

struct Span {
  float enter = 0;
  float leave = 0;
  int enterAxis = -1;   // the slab the ray entered last; -1 when it starts inside every slab
  float enterSign = 0;  // the outward side of that slab, −1 or 1
};

// The part of [0, maxDistance] along the ray that lies inside the box [lo, hi] (faces included).
std::optional<Span> ClipToBox(Vec3 origin, Vec3 direction, Vec3 lo, Vec3 hi, float maxDistance);

// The first distance along the ray at which the centre comes within radius of the point.
std::optional<float> ReachPoint(Vec3 origin, Vec3 direction, Vec3 point, float radius);
// The first distance at which the centre comes within radius of the segment from a to b (its ends included).
std::optional<float> ReachSegment(Vec3 origin, Vec3 direction, Vec3 a, Vec3 b, float radius);

Vec3 ClosestOnSegment(Vec3 point, Vec3 a, Vec3 b);
// Whether a point of the triangle's plane lies inside it (edges included); unit normal n = Cross(b − a, c − a).
bool InsideTriangle(Vec3 point, Vec3 a, Vec3 b, Vec3 c, Vec3 n);
// The point of the triangle nearest to the given one.
Vec3 ClosestOnTriangle(Vec3 point, Vec3 a, Vec3 b, Vec3 c, Vec3 n);

}  // namespace Kelvox::Platform::SweepGeometry
