#include "platform/physics/BoxCollider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/assets/JsonRecord.h"
#include "platform/physics/SweepGeometry.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

BoxCollider::Fields BoxCollider::ReadFields(const JsonRecord& record) {
  return Fields{record.Vector("center"), record.Vector("size", Vec3::One()), record.Bool("isTrigger")};
}

BoxCollider::BoxCollider(const Fields& fields) : center_(fields.center), size_(fields.size) {
  SetTrigger(fields.isTrigger);
}

Bounds BoxCollider::WorldBounds() const {
  const WorldPose object = Object().Pose();
  const Vec3 half = size_ * 0.5f;
  Bounds world{object.TransformPoint(center_ - half), Vec3::Zero()};
  for (int corner = 1; corner < 8; ++corner) {
    const Vec3 sign{(corner & 1) != 0 ? 1.0f : -1.0f, (corner & 2) != 0 ? 1.0f : -1.0f,
                    (corner & 4) != 0 ? 1.0f : -1.0f};
    world.Encapsulate(object.TransformPoint(center_ + Vec3::Scale(half, sign)));
  }
  return world;
}

std::optional<Collider::Entry> BoxCollider::Cast(const Ray& ray, float maxDistance) const {
  const WorldPose object = Object().Pose();
  if (object.scale.x != 0 && object.scale.y != 0 && object.scale.z != 0) {
    // Every point of the box lies within its half diagonal of the centre, so a ray that passes further off misses
    // it; the margin, growing with the distance, keeps rounding from ruling out a ray that grazes a corner. (A box
    // flattened to no scale on an axis is read without that axis and is not bounded this way.)
    const Vec3 centre = object.TransformPoint(center_);
    const Vec3 offset = centre - ray.origin;
    const float reach =
        Vec3::Scale(size_ * 0.5f, object.scale).Magnitude() * 1.001f + 1e-3f + 1e-5f * offset.Magnitude();
    const float along = std::clamp(Vec3::Dot(offset, ray.direction), 0.0f, maxDistance);
    if ((ray.GetPoint(along) - centre).SqrMagnitude() > reach * reach) return std::nullopt;
  }
  // In the box's frame the ray is origin' + t × direction' with the same t as in the world, because the world
  // direction is unit length and the map between the frames is affine.
  const Vec3 origin = object.InverseTransformPoint(ray.origin) - center_;
  const Vec3 direction = object.InverseTransformPoint(ray.origin + ray.direction) - center_ - origin;
  const Vec3 half = size_ * 0.5f;
  const float o[3] = {origin.x, origin.y, origin.z};
  const float d[3] = {direction.x, direction.y, direction.z};
  const float h[3] = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
  float enter = -std::numeric_limits<float>::infinity();
  float leave = std::numeric_limits<float>::infinity();
  int enterAxis = -1;
  float enterSign = 0;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::fabs(d[axis]) < 1e-12f) {
      if (o[axis] < -h[axis] || o[axis] > h[axis]) return std::nullopt;
      continue;
    }
    float near = (-h[axis] - o[axis]) / d[axis];
    float far = (h[axis] - o[axis]) / d[axis];
    float sign = -1;
    if (near > far) {
      std::swap(near, far);
      sign = 1;
    }
    if (near > enter) {
      enter = near;
      enterAxis = axis;
      enterSign = sign;
    }
    leave = std::min(leave, far);
  }
  if (enterAxis < 0 || enter > leave || enter < 0 || enter > maxDistance) return std::nullopt;
  Vec3 localNormal{};
  (enterAxis == 0 ? localNormal.x : enterAxis == 1 ? localNormal.y : localNormal.z) = enterSign;
  // Normals take the inverse scale before the rotation, so they stay perpendicular on a stretched box.
  const Vec3 scale = object.scale;
  const Vec3 scaled{scale.x != 0 ? localNormal.x / scale.x : 0, scale.y != 0 ? localNormal.y / scale.y : 0,
                    scale.z != 0 ? localNormal.z / scale.z : 0};
  return Entry{enter, (object.rotation * scaled).Normalized()};
}

std::optional<Collider::Entry> BoxCollider::Sweep(const Ray& ray, float radius, float maxDistance) const {
  // In the box's turned frame lengths are kept, so the sphere stays a sphere and distances carry over.
  const WorldPose object = Object().Pose();
  const Vec3 scaled = Vec3::Scale(size_ * 0.5f, object.scale);
  const Vec3 half{std::fabs(scaled.x), std::fabs(scaled.y), std::fabs(scaled.z)};
  const Vec3 centre = object.TransformPoint(center_);
  // Most boxes of a scene lie far from a cast: a sphere around the box rules them out before the turned frame.
  const float along = std::clamp(Vec3::Dot(centre - ray.origin, ray.direction), 0.0f, maxDistance);
  const float reach = half.Magnitude() + radius;
  if ((ray.GetPoint(along) - centre).SqrMagnitude() > reach * reach) return std::nullopt;
  const Quat rotation = object.rotation;
  const Quat inverse = rotation.Inverse();
  const Vec3 origin = inverse * (ray.origin - centre);
  const Vec3 direction = inverse * ray.direction;
  const auto nearest = [&](Vec3 p) { return Vec3::Min(Vec3::Max(p, -half), half); };
  if ((nearest(origin) - origin).SqrMagnitude() <= radius * radius) return std::nullopt;

  const Vec3 grown = half + Vec3::One() * radius;
  const auto span = SweepGeometry::ClipToBox(origin, direction, -grown, grown, maxDistance);
  if (!span) return std::nullopt;
  float distance = span->enter;
  const Vec3 entry = origin + direction * distance;
  const int outside = (std::fabs(entry.x) > half.x) + (std::fabs(entry.y) > half.y) + (std::fabs(entry.z) > half.z);
  if (outside >= 2) {
    // The grown box was entered beside an edge or a corner, where the rounded shape lies further in: the first
    // contact is with one of the twelve edges (their corners included), if any.
    std::optional<float> best;
    for (int axis = 0; axis < 3; ++axis) {
      for (int corner = 0; corner < 4; ++corner) {
        const float s1 = (corner & 1) != 0 ? 1.0f : -1.0f;
        const float s2 = (corner & 2) != 0 ? 1.0f : -1.0f;
        const Vec3 a = axis == 0   ? Vec3{-half.x, s1 * half.y, s2 * half.z}
                       : axis == 1 ? Vec3{s1 * half.x, -half.y, s2 * half.z}
                                   : Vec3{s1 * half.x, s2 * half.y, -half.z};
        const Vec3 b = axis == 0 ? Vec3{half.x, a.y, a.z} : axis == 1 ? Vec3{a.x, half.y, a.z} : Vec3{a.x, a.y, half.z};
        const auto reach = SweepGeometry::ReachSegment(origin, direction, a, b, radius);
        if (reach && (!best || *reach < *best)) best = reach;
      }
    }
    if (!best || *best > maxDistance) return std::nullopt;
    distance = *best;
  }
  const Vec3 contact = origin + direction * distance;
  return Entry{distance, (rotation * (contact - nearest(contact))).Normalized()};
}

}  // namespace Kelvox::Platform
