/*
 * Looks for the player's anchor in the active scene, and among the kept objects only when that
 * scene has no enabled one.
 */
#include "world/PlayerAnchor.h"

#include "platform/scene/Component.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::World {

namespace {

PlayerAnchor* FirstEnabledIn(const Platform::Scene& scene) {
  for (PlayerAnchor* anchor : scene.FindAll<PlayerAnchor>()) {
    // PlayerAnchor is not a Component itself, so the enabled state is reached by a cast across to
    // it.
    const auto* component = dynamic_cast<const Platform::Component*>(anchor);
    if (component != nullptr && component->IsActiveAndEnabled()) return anchor;
  }
  return nullptr;
}

}  // namespace

PlayerAnchor* PlayerAnchor::Find(const Platform::SceneManager& scenes) {
  if (PlayerAnchor* anchor = FirstEnabledIn(scenes.ActiveScene())) return anchor;
  return FirstEnabledIn(scenes.KeptObjects());
}

}  // namespace Kelvox::World
