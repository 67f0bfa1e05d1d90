/*
 * Checks a single-collider ray cast, passes it to the shape's Cast, and fills in the hit only on
 * success.
 */
#include "platform/physics/Collider.h"

#include <cmath>

namespace Kelvox::Platform {

namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
  // The distance test is written as a negation so that NaN is refused too.
  if (!IsActiveAndEnabled() || ray.direction == Vec3::Zero() || !Finite(ray.origin) || !(maxDistance >= 0)) {
    return false;
  }
  const auto entry = Cast(ray, maxDistance);
  if (!entry) return false;
  hit = RaycastHit{ray.GetPoint(entry->distance), entry->normal, entry->distance, this};
  return true;
}

}  // namespace Kelvox::Platform
