/*
 * Treats the capsule as a segment with a radius around it, which turns ray casts and sphere sweeps
 * into one question: where does a moving point first come within a given distance of the segment?
 * WorldShape derives that segment from the object's current pose on each call, so nothing is
 * cached; the bounds and both casts build on it. Stored sizes pass through the setters, which keep
 * them finite and non-negative.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/assets/JsonRecord.h"
#include "platform/physics/SweepGeometry.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

namespace {

bool Usable(float v) { return std::isfinite(v) && v >= 0; }

}  // namespace

CapsuleCollider::Fields CapsuleCollider::ReadFields(const JsonRecord& record) {
  Fields fields;
  fields.center = record.Vector("center");
  fields.radius = record.Float("radius", fields.radius);
  fields.height = record.Float("height", fields.height);
  fields.isTrigger = record.Bool("isTrigger");
  return fields;
}

CapsuleCollider::CapsuleCollider(const Fields& fields) : center_(fields.center) {
  // A rejected value leaves the member's default, 0.5 for the radius and 2 for the height.
  SetRadius(fields.radius);
  SetHeight(fields.height);
  SetTrigger(fields.isTrigger);
}

void CapsuleCollider::SetRadius(float radius) {
  if (Usable(radius)) radius_ = radius;
}

void CapsuleCollider::SetHeight(float height) {
  if (Usable(height)) height_ = height;
}

CapsuleCollider::Shape CapsuleCollider::WorldShape() const {
  const SceneObject& object = Object();
  const Vec3 scale = object.LossyScale();
  const float radius = radius_ * std::max(std::fabs(scale.x), std::fabs(scale.z));
  const float height = height_ * std::fabs(scale.y);
  // Half the height less the round cap: radius 0.5 and height 2 under scale (1, 2, 3) give radius
  // 1.5, height 4 and reach 0.5. Clamping at 0 puts both ends on the centre, which makes a sphere.
  const float reach = std::max(0.0f, height / 2 - radius);
  const Vec3 centre = object.TransformPoint(center_);
  const Vec3 up = object.Rotation() * Vec3::Up();
  return Shape{centre - up * reach, centre + up * reach, radius};
}

Bounds CapsuleCollider::WorldBounds() const {
  const Shape shape = WorldShape();
  const Vec3 round = Vec3::One() * shape.radius;
  // The axis may be tilted or inverted, so neither end can be taken as the lower one on every
  // axis.
  return Bounds::MinMax(Vec3::Min(shape.bottom, shape.top) - round, Vec3::Max(shape.bottom, shape.top) + round);
}

std::optional<Collider::Entry> CapsuleCollider::Reach(const Ray& ray, float extra, float maxDistance) const {
  // A capsule is every point within its radius of its axis segment, so a ray (or a sphere's centre) meets it where
  // it first comes that close to the segment.
  const Shape shape = WorldShape();
  const float radius = shape.radius + extra;
  const auto distance = SweepGeometry::ReachSegment(ray.origin, ray.direction, shape.bottom, shape.top, radius);
  if (!distance || *distance > maxDistance) return std::nullopt;
  const Vec3 centre = ray.GetPoint(*distance);
  const Vec3 axis = SweepGeometry::ClosestOnSegment(centre, shape.bottom, shape.top);
  return Entry{*distance, (centre - axis).Normalized()};
}

std::optional<Collider::Entry> CapsuleCollider::Cast(const Ray& ray, float maxDistance) const {
  return Reach(ray, 0, maxDistance);
}

std::optional<Collider::Entry> CapsuleCollider::Sweep(const Ray& ray, float radius, float maxDistance) const {
  return Reach(ray, radius, maxDistance);
}

}  // namespace Kelvox::Platform
