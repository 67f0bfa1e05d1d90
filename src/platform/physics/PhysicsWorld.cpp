#include "platform/physics/PhysicsWorld.h"

#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Platform {

namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

PhysicsWorld PhysicsWorld::Active() { return PhysicsWorld(Runtime::Current().Get<SceneManager>().ActiveScene()); }

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance, LayerMask mask,
                                                Triggers triggers) const {
  if (ray.direction == Vec3::Zero() || !Finite(ray.origin) || !Finite(ray.direction) || !(maxDistance >= 0)) {
    return std::nullopt;
  }
  std::optional<RaycastHit> nearest;
  for (Collider* collider : scene_->FindAll<Collider>()) {
    if (!collider->IsActiveAndEnabled() || !mask.Contains(collider->Object().Layer())) continue;
    if (collider->IsTrigger() && triggers == Triggers::Ignore) continue;
    const float limit = nearest ? nearest->distance : maxDistance;
    const auto entry = collider->Cast(ray, limit);
    if (!entry || (nearest && entry->distance >= nearest->distance)) continue;
    nearest = RaycastHit{ray.GetPoint(entry->distance), entry->normal, entry->distance, collider};
  }
  return nearest;
}

std::optional<RaycastHit> PhysicsWorld::Linecast(Vec3 from, Vec3 to, LayerMask mask, Triggers triggers) const {
  const Vec3 span = to - from;
  return Raycast(Ray(from, span), span.Magnitude(), mask, triggers);
}

}  // namespace Kelvox::Platform
