#pragma once
// How an effect carried by a template names the objects of its own tree: a path of child names below the
// effect's object, separated by "/" (empty: the effect's object itself). Templates build the whole tree before
// any component wakes, so effects resolve their paths when they wake.

#include <string_view>

#include "platform/scene/SceneObject.h"

namespace Kelvox::World::EffectNodes {

// Null when a name on the path is missing.
Platform::SceneObject* Find(Platform::SceneObject& root, std::string_view path);

template <class T>
T* FindComponent(Platform::SceneObject& root, std::string_view path) {
  Platform::SceneObject* node = Find(root, path);
  return node != nullptr ? node->GetComponent<T>() : nullptr;
}

}  // namespace Kelvox::World::EffectNodes
