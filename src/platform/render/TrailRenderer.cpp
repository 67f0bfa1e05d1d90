/*
 * Records the object's path as timed world positions, oldest first, and derives the trail's bounds
 * from them.
 */
#include "platform/render/TrailRenderer.h"

#include <algorithm>

#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

void TrailRenderer::LateUpdate() {
  const double now = Runtime::Current().Get<FrameTime>().Time();
  // Runs before the emitting check, so a stopped trail still fades out.
  std::erase_if(points_, [&](const Point& point) { return now - point.time > time_; });
  if (!emitting_) return;
  const Vec3 position = Object().Position();
  // Squaring would turn a negative distance positive; clamped to 0, it adds a point on every
  // update, even at rest.
  const float step = std::max(minVertexDistance_, 0.0f);
  if (points_.empty() || (position - points_.back().position).SqrMagnitude() >= step * step) {
    points_.push_back(Point{position, now});
  }
}

Bounds TrailRenderer::WorldBounds() const {
  if (points_.empty()) return Bounds{Object().Position(), Vec3::Zero()};
  Bounds world{points_.front().position, Vec3::Zero()};
  for (const Point& point : points_) world.Encapsulate(point.position);
  return world;
}

}  // namespace Kelvox::Platform
