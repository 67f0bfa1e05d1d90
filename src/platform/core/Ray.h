#pragma once
// A half-line from an origin along a direction, as casts and screen picks take it. The direction is kept unit
// length (zero when none was given).

#include "platform/core/Vec3.h"

namespace Kelvox::Platform {

struct Ray {
  Ray() = default;
  Ray(Vec3 from, Vec3 towards) : origin(from), direction(towards.Normalized()) {}

  Vec3 GetPoint(float distance) const { return origin + direction * distance; }

  Vec3 origin{};
  Vec3 direction{};
};

}  // namespace Kelvox::Platform
