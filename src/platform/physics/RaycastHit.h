#pragma once
// What a cast hit: the point, the surface normal there, the distance along the cast and the collider.

#include "platform/core/Vec3.h"

namespace Kelvox::Platform {

class Collider;

struct RaycastHit {
  Vec3 point{};
  Vec3 normal{};
  float distance = 0;
  Collider* collider = nullptr;
};

// Whether a cast hits trigger colliders.
enum class Triggers { Ignore, Collide };

}  // namespace Kelvox::Platform
