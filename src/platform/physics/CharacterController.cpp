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
  for (const Terrain* terrain : scene.FindAll<Terrain>()) {
    if (!terrain->IsActiveAndEnabled() || !terrain->Covers(point)) continue;
    const float height = terrain->SampleHeight(point) + terrain->Object().Position().y;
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
