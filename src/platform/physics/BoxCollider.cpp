#include "platform/physics/BoxCollider.h"

#include <cmath>
#include <limits>

#include "platform/assets/JsonRecord.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

BoxCollider::Fields BoxCollider::ReadFields(const JsonRecord& record) {
  return Fields{record.Vector("center"), record.Vector("size", Vec3::One()), record.Bool("isTrigger")};
}

BoxCollider::BoxCollider(const Fields& fields) : center_(fields.center), size_(fields.size) {
  SetTrigger(fields.isTrigger);
}

Bounds BoxCollider::WorldBounds() const {
  const SceneObject& object = Object();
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
  const SceneObject& object = Object();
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
  const Vec3 scale = object.LossyScale();
  const Vec3 scaled{scale.x != 0 ? localNormal.x / scale.x : 0, scale.y != 0 ? localNormal.y / scale.y : 0,
                    scale.z != 0 ? localNormal.z / scale.z : 0};
  return Entry{enter, (object.Rotation() * scaled).Normalized()};
}

}  // namespace Kelvox::Platform
