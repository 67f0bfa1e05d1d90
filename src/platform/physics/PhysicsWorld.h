#pragma once
// Analytic casts against the colliders of one scene: the nearest enabled collider on an active object whose layer
// is in the mask, skipping triggers unless the cast asks for them. Valid while its scene lives; it keeps no state.

#include <optional>

#include "platform/core/Ray.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/RaycastHit.h"

namespace Kelvox::Platform {

class Scene;

class PhysicsWorld {
 public:
  explicit PhysicsWorld(const Scene& scene) : scene_(&scene) {}
  // The world of the runtime's active scene.
  static PhysicsWorld Active();

  // A ray with no direction or a non-finite origin, and a negative or NaN distance, hit nothing.
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, LayerMask mask = LayerMask::All(),
                                    Triggers triggers = Triggers::Ignore) const;
  // The first hit on the segment from `from` to `to`.
  std::optional<RaycastHit> Linecast(Vec3 from, Vec3 to, LayerMask mask = LayerMask::All(),
                                     Triggers triggers = Triggers::Ignore) const;

 private:
  const Scene* scene_;
};

}  // namespace Kelvox::Platform
