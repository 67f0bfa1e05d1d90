/*
 * Derives the two corners from centre and extents whenever they are needed: the containment,
 * overlap and closest-point queries compare corners, and Encapsulate merges corners and turns them
 * back through MinMax.
 */
#pragma once
// An axis-aligned box given by its centre and half-size (extents), as renderers and colliders report it.

#include <algorithm>
#include <cmath>

#include "platform/core/Vec3.h"

namespace Kelvox::Platform {

struct Bounds {
  Vec3 center;
  Vec3 extents;

  // Corners 2 and 6 on an axis give centre 4 and extent 2. The arguments are not sorted, so a
  // swapped pair yields negative extents.
  static constexpr Bounds MinMax(Vec3 min, Vec3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }

  constexpr Vec3 Min() const { return center - extents; }
  constexpr Vec3 Max() const { return center + extents; }
  constexpr Vec3 Size() const { return extents * 2.0f; }

  constexpr bool Contains(Vec3 p) const {
    const Vec3 lo = Min();
    const Vec3 hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  // Boxes that merely touch count as intersecting.
  constexpr bool Intersects(const Bounds& o) const {
    const Vec3 a = Min(), b = Max(), c = o.Min(), d = o.Max();
    return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
  }
  constexpr void Encapsulate(Vec3 p) { *this = MinMax(Vec3::Min(Min(), p), Vec3::Max(Max(), p)); }
  constexpr void Encapsulate(const Bounds& o) {
    *this = MinMax(Vec3::Min(Min(), o.Min()), Vec3::Max(Max(), o.Max()));
  }
  // The amount is added to the full size, half on each side: size 4 expanded by 2 becomes 6.
  constexpr void Expand(float amount) { extents += Vec3{amount, amount, amount} * 0.5f; }
  Vec3 ClosestPoint(Vec3 p) const {
    const Vec3 lo = Min();
    const Vec3 hi = Max();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
  }
  // Zero for a point inside, since clamping leaves it where it is.
  float SqrDistance(Vec3 p) const { return (ClosestPoint(p) - p).SqrMagnitude(); }
  constexpr bool operator==(const Bounds&) const = default;
};

}  // namespace Kelvox::Platform
