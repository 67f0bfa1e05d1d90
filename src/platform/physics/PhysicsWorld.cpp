/*
 * Answers ray, sphere and segment casts against the colliders of one scene. A valid cast ends in
 * Nearest, which walks the scene's colliders and asks those that pass the filters for an entry,
 * through a small function that picks Cast or Sweep. Linecast and zero-radius sphere casts go
 * through Raycast, so they share its checks.
 */
#include "platform/physics/PhysicsWorld.h"

#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Platform {

namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }


bool Castable(const Ray& ray, float maxDistance) {
  // NaN fails the comparison with zero, so a NaN distance is refused; infinity passes as an
  // unbounded cast.
  return ray.direction != Vec3::Zero() && Finite(ray.origin) && Finite(ray.direction) && maxDistance >= 0;
}

}  // namespace

PhysicsWorld PhysicsWorld::Active() { return PhysicsWorld(Runtime::Current().Get<SceneManager>().ActiveScene()); }

template <class Cast>
std::optional<RaycastHit> PhysicsWorld::Nearest(const Ray& ray, float maxDistance, LayerMask mask,
                                                Triggers triggers, Cast cast) const {
  std::optional<RaycastHit> nearest;
  for (Collider* collider : scene_->Indexed<Collider>()) {
    if (!collider->IsActiveAndEnabled() || !mask.Contains(collider->Object().Layer())) continue;
    if (collider->IsTrigger() && triggers == Triggers::Ignore) continue;
    // The limit shrinks to the best distance so far: after a hit at 5, the next collider is asked
    // only up to 5.
    const float limit = nearest ? nearest->distance : maxDistance;
    const auto entry = cast(*collider, limit);
    // A tie keeps the collider found first: with 5 held, another 5 is dropped and a 3 replaces it.
    if (!entry || (nearest && entry->distance >= nearest->distance)) continue;
    nearest = RaycastHit{ray.GetPoint(entry->distance), entry->normal, entry->distance, collider};
  }
  return nearest;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance, LayerMask mask,
                                                Triggers triggers) const {
  if (!Castable(ray, maxDistance)) return std::nullopt;
  return Nearest(ray, maxDistance, mask, triggers,
                 [&ray](const Collider& collider, float limit) { return collider.Cast(ray, limit); });
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                                   LayerMask mask, Triggers triggers) const {
  const Ray ray(origin, direction);
  if (!Castable(ray, maxDistance) || !std::isfinite(radius) || radius < 0) return std::nullopt;
  // Past this line the radius is above zero, so a collider's Sweep is not asked about a zero one.
  if (radius == 0) return Raycast(ray, maxDistance, mask, triggers);
  auto hit = Nearest(ray, maxDistance, mask, triggers, [&](const Collider& collider, float limit) {
    return collider.Sweep(ray, radius, limit);
  });
  // The contact lies one radius from the centre, against the normal.
  if (hit) hit->point = hit->point - hit->normal * radius;
  return hit;
}

std::optional<RaycastHit> PhysicsWorld::Linecast(Vec3 from, Vec3 to, LayerMask mask, Triggers triggers) const {
  const Vec3 span = to - from;
  // The segment's length is the limit, so a collider beyond `to` is not reported.
  return Raycast(Ray(from, span), span.Magnitude(), mask, triggers);
}

}  // namespace Kelvox::Platform
