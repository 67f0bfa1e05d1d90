#pragma once
// A loaded scene: a name, its build path, and the root objects it owns. Builders fill a scene while it loads;
// its components wake when it becomes active.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

class SceneManager;

class Scene {
 public:
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The file name of the path without extension ("kelvox_map_a1"); the path as the build list or pack names it.
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }
  // -1 for scenes that are not in the build list.
  int BuildIndex() const { return buildIndex_; }
  // False while its builder runs.
  bool IsLoaded() const { return awake_; }

  // A new active object: a root of this scene, or a child of `parent` (which must belong to this scene).
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  std::span<SceneObject* const> Roots() const { return roots_; }
  SceneObject* FindRoot(std::string_view name) const;
  // Components of type T on objects of this scene, depth-first from the roots in order.
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const {
    std::vector<T*> found;
    for (const SceneObject* root : roots_) root->CollectInChildren(found, includeInactive);
    return found;
  }
  template <class T>
  T* FindFirst(bool includeInactive = false) const {
    for (const SceneObject* root : roots_) {
      if (T* match = FindFirstBelow<T>(*root, includeInactive)) return match;
    }
    return nullptr;
  }

 private:
  friend class SceneManager;
  friend class SceneObject;
  Scene(SceneManager& manager, std::string name, std::string path, int buildIndex);

  template <class T>
  static T* FindFirstBelow(const SceneObject& object, bool includeInactive) {
    if (!includeInactive && !object.ActiveInHierarchy()) return nullptr;
    if (T* match = object.GetComponent<T>()) return match;
    for (const SceneObject* child : object.Children()) {
      if (T* match = FindFirstBelow<T>(*child, includeInactive)) return match;
    }
    return nullptr;
  }
  void AdoptRoot(std::unique_ptr<SceneObject> object);
  std::unique_ptr<SceneObject> ReleaseRoot(SceneObject& object);

  SceneManager* manager_;
  std::string name_;
  std::string path_;
  int buildIndex_ = -1;
  // False while a builder fills the scene: its components wake when it becomes active.
  bool awake_ = true;
  std::vector<std::unique_ptr<SceneObject>> ownedRoots_;
  std::vector<SceneObject*> roots_;
};

}  // namespace Kelvox::Platform
