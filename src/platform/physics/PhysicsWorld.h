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
  // The first collider a sphere of the radius touches when its centre moves from the origin along the direction
  // by at most maxDistance: the distance its centre travelled, the contact point and the normal there. Colliders the
  // sphere touches at the origin are passed through. Radius 0 is a ray; a negative or non-finite radius, or what
  // gives a ray no hit, hits nothing.
  std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                       LayerMask mask = LayerMask::All(), Triggers triggers = Triggers::Ignore) const;
  // The first hit on the segment from `from` to `to`.
  std::optional<RaycastHit> Linecast(Vec3 from, Vec3 to, LayerMask mask = LayerMask::All(),
                                     Triggers triggers = Triggers::Ignore) const;

 private:
  // The nearest entry `cast` reports among the colliders the mask and the trigger rule let through.
  template <class Cast>
  std::optional<RaycastHit> Nearest(const Ray& ray, float maxDistance, LayerMask mask, Triggers triggers,
                                    Cast cast) const;

  const Scene* scene_;
};

}  // namespace Kelvox::Platform
