/*
 * Finds where a ray enters a box, where a moving sphere first touches a point or a segment, and
 * which point of a segment or triangle is nearest. Growing the feature by the radius lets the
 * sphere be treated as a ray for its centre, so a touch is the smaller root of a quadratic.
 * ReachSegment joins ReachPoint at both ends with a cylinder between them. The functions keep no
 * state.
 */
#include "platform/physics/SweepGeometry.h"

#include <algorithm>
#include <cmath>

namespace Kelvox::Platform::SweepGeometry {

namespace {

float Component(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void KeepNearer(std::optional<float>& best, std::optional<float> candidate) {
  if (candidate && (!best || *candidate < *best)) best = candidate;
}

}  // namespace

std::optional<Span> ClipToBox(Vec3 origin, Vec3 direction, Vec3 lo, Vec3 hi, float maxDistance) {
  Span span{0, maxDistance};
  for (int axis = 0; axis < 3; ++axis) {
    const float o = Component(origin, axis);
    const float d = Component(direction, axis);
    const float low = Component(lo, axis);
    const float high = Component(hi, axis);
    // A ray parallel to the slab stays inside or outside it throughout, and dividing by its d
    // would be meaningless.
    if (std::fabs(d) < 1e-12f) {
      if (o < low || o > high) return std::nullopt;
      continue;
    }
    float near = (low - o) / d;
    float far = (high - o) / d;
    // A positive d meets the low face first, whose outward side is −1; the swap marks a negative
    // d. From o = −2 with d = 1, the slab 0 to 1 gives near 2 and far 3.
    float sign = -1;
    if (near > far) {
      std::swap(near, far);
      sign = 1;
    }
    if (near > span.enter) {
      span.enter = near;
      span.enterAxis = axis;
      span.enterSign = sign;
    }
    span.leave = std::min(span.leave, far);
  }
  if (span.enter > span.leave) return std::nullopt;
  return span;
}

std::optional<float> ReachPoint(Vec3 origin, Vec3 direction, Vec3 point, float radius) {
  const Vec3 m = origin - point;
  const float c = m.SqrMagnitude() - radius * radius;
  if (c <= 0) return std::nullopt;
  const float b = Vec3::Dot(m, direction);
  if (b >= 0) return std::nullopt;  // moving away
  const float discriminant = b * b - c;
  if (discriminant < 0) return std::nullopt;
  // The smaller root is the first touch. A point 5 ahead with radius 1 gives c = 24, b = −5 and a
  // discriminant of 1, so the distance is 5 − 1 = 4.
  return -b - std::sqrt(discriminant);
}

std::optional<float> ReachSegment(Vec3 origin, Vec3 direction, Vec3 a, Vec3 b, float radius) {
  const Vec3 axis = b - a;
  const float length2 = axis.SqrMagnitude();
  std::optional<float> best = ReachPoint(origin, direction, a, radius);
  if (length2 < 1e-12f) return best;
  KeepNearer(best, ReachPoint(origin, direction, b, radius));
  // The cylinder around the segment: the motion and the offset with their parts along the axis removed.
  const Vec3 w = origin - a;
  const Vec3 across = direction - axis * (Vec3::Dot(direction, axis) / length2);
  const Vec3 offset = w - axis * (Vec3::Dot(w, axis) / length2);
  const float qa = across.SqrMagnitude();
  const float qb = Vec3::Dot(offset, across);
  const float qc = offset.SqrMagnitude() - radius * radius;
  // Moving along the axis, starting within the endless cylinder or moving away from it leaves only
  // the ends' answer.
  if (qa < 1e-12f || qc <= 0 || qb >= 0) return best;
  const float discriminant = qb * qb - qa * qc;
  if (discriminant < 0) return best;
  const float t = (-qb - std::sqrt(discriminant)) / qa;
  // The cylinder has no ends, so a touch counts only between a (0) and b (1).
  const float along = Vec3::Dot(w + direction * t, axis) / length2;
  if (along >= 0 && along <= 1) KeepNearer(best, t);
  return best;
}

Vec3 ClosestOnSegment(Vec3 point, Vec3 a, Vec3 b) {
  const Vec3 axis = b - a;
  const float length2 = axis.SqrMagnitude();
  if (length2 < 1e-12f) return a;
  return a + axis * std::clamp(Vec3::Dot(point - a, axis) / length2, 0.0f, 1.0f);
}

bool InsideTriangle(Vec3 point, Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
  // Each product is non-negative on the inner side of its edge, and zero on the edge's line.
  return Vec3::Dot(Vec3::Cross(b - a, point - a), n) >= 0 && Vec3::Dot(Vec3::Cross(c - b, point - b), n) >= 0 &&
         Vec3::Dot(Vec3::Cross(a - c, point - c), n) >= 0;
}

Vec3 ClosestOnTriangle(Vec3 point, Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
  // This lands on the plane only if n has unit length.
  const Vec3 onPlane = point - n * Vec3::Dot(point - a, n);
  if (InsideTriangle(onPlane, a, b, c, n)) return onPlane;
  Vec3 best = ClosestOnSegment(point, a, b);
  for (const Vec3 candidate : {ClosestOnSegment(point, b, c), ClosestOnSegment(point, c, a)}) {
    if ((candidate - point).SqrMagnitude() < (best - point).SqrMagnitude()) best = candidate;
  }
  return best;
}

}  // namespace Kelvox::Platform::SweepGeometry
