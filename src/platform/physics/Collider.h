#pragma once
// A shape casts can hit. A trigger is hit only by casts that ask for triggers; a disabled collider, or one on an
// inactive object, is never hit. Shapes answer a ray, or a sphere moved along one, in world space with the distance
// and normal of the first contact.

#include <optional>

#include "platform/core/Bounds.h"
#include "platform/core/Ray.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Component.h"

namespace Kelvox::Platform {

class Collider : public Component {
 public:
  struct Entry {
    float distance = 0;
    Vec3 normal{};
  };

  bool IsScript() const override { return false; }
  bool IsTrigger() const { return trigger_; }
  void SetTrigger(bool trigger) { trigger_ = trigger; }
  virtual bool IsTerrain() const { return false; }

  virtual Bounds WorldBounds() const = 0;
  // Where a ray with a unit direction enters the shape within maxDistance; a ray that starts inside does not hit.
  virtual std::optional<Entry> Cast(const Ray& ray, float maxDistance) const = 0;
  // Where a sphere of a positive radius, its centre moving along a ray with a unit direction, first touches the
  // shape within maxDistance; the normal points from the contact to the centre. A sphere that already touches the
  // shape at the ray's origin does not hit it, as a ray that starts inside does not.
  virtual std::optional<Entry> Sweep(const Ray& ray, float radius, float maxDistance) const = 0;
  // A ray cast against this collider alone, triggers included; the same rules as the physics world's otherwise.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance);

 private:
  bool trigger_ = false;
};

}  // namespace Kelvox::Platform
