#pragma once
// A loaded scene: a name, its build path, and the root objects it owns. Builders fill a scene while it loads;
// its components wake when it becomes active.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
  // Components of type T on objects of this scene, inactive and disabled ones included, in FindAll's order: the
  // same list a walk of the whole scene gives, kept from one walk to the next until a component of any scene is
  // added or destroyed, or an object is re-parented or moved between scenes. Enabling and activating change no
  // list, so callers check IsActiveAndEnabled on each entry; the span lasts until the next such change.
  template <class T>
  std::span<T* const> Indexed() const;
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
  struct IndexBase {
    virtual ~IndexBase() = default;
    uint64_t version = 0;
  };
  template <class T>
  struct Index : IndexBase {
    std::vector<T*> items;
  };
  // One address per indexed type: a key that compares without reading type names.
  template <class T>
  static constexpr char kIndexKey = 0;
  uint64_t StructureVersion() const;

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
  mutable std::vector<std::pair<const void*, std::unique_ptr<IndexBase>>> indexes_;
};

template <class T>
std::span<T* const> Scene::Indexed() const {
  Index<T>* index = nullptr;
  for (auto& [key, entry] : indexes_) {
    if (key == &kIndexKey<T>) index = static_cast<Index<T>*>(entry.get());
  }
  if (index == nullptr) {
    auto created = std::make_unique<Index<T>>();
    index = created.get();
    indexes_.emplace_back(&kIndexKey<T>, std::move(created));
  } else if (index->version == StructureVersion()) {
    return index->items;
  }
  index->items.clear();
  for (const SceneObject* root : roots_) root->CollectInChildren(index->items, true);
  index->version = StructureVersion();
  return index->items;
}

}  // namespace Kelvox::Platform
