/*
 * Walks a slash-separated path down an object tree, one child per name, and stops at the first
 * missing one.
 */
#include "world/EffectNodes.h"

namespace Kelvox::World::EffectNodes {

Platform::SceneObject* Find(Platform::SceneObject& root, std::string_view path) {
  Platform::SceneObject* node = &root;
  while (node != nullptr && !path.empty()) {
    const size_t slash = path.find('/');
    node = node->FindChild(path.substr(0, slash));
    // The last name leaves an empty path, which ends the loop; "a/" therefore finds the same
    // object as "a".
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return node;
}

}  // namespace Kelvox::World::EffectNodes
