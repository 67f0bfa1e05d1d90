#include "platform/physics/CharacterController.h"

#include <cmath>
#include <optional>

#include "platform/physics/Terrain.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

namespace {

// The highest active terrain under the point, in world height.
std::optional<float> GroundUnder(const Scene& scene, Vec3 point) {
  std::optional<float> ground;
  for (const Terrain* terrain : scene.Indexed<Terrain>()) {
    // Most terrains of a map lie beside the point: the cheaper test goes first.
    const Vec3 origin = terrain->Object().Position();
    if (!terrain->Covers(point, origin) || !terrain->IsActiveAndEnabled()) continue;
    const float height = terrain->SampleLocalHeight(point.x - origin.x, point.z - origin.z) + origin.y;
    if (!ground || height > *ground) ground = height;
  }
  return ground;
}

}  // namespace

void CharacterController::Move(Vec3 delta) {
  if (!IsActiveAndEnabled() || !std::isfinite(delta.x) || !std::isfinite(delta.y) || !std::isfinite(delta.z)) {
    return;
  }
  SceneObject& object = Object();
  Vec3 target = object.Position() + delta;
  grounded_ = false;
  if (const auto ground = GroundUnder(object.OwnerScene(), target)) {
    if (target.y <= *ground + GroundTolerance) {
      target.y = std::max(target.y, *ground);
      grounded_ = true;
    }
  }
  object.SetPosition(target);
}

}  // namespace Kelvox::Platform
