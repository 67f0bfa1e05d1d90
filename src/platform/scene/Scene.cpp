/*
 * Builds and hands over the object tree of one scene. Each root is held twice, as an owner in
 * ownedRoots_ and as a plain pointer in roots_, the list that searches walk, so adding or removing
 * a root must touch both. SceneManager and SceneObject move a root by pairing ReleaseRoot with
 * AdoptRoot or with a new parent's child list.
 */
#include "platform/scene/Scene.h"

#include <algorithm>

#include "platform/assets/AssetNames.h"
#include "platform/core/Error.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Platform {

Scene::Scene(SceneManager& manager, std::string name, std::string path, int buildIndex)
    : manager_(&manager), name_(std::move(name)), path_(std::move(path)), buildIndex_(buildIndex) {}

Scene::~Scene() {
  roots_.clear();
  ownedRoots_.clear();
}

// A new object has no components yet, so the structure version stays as it is and cached indexes
// remain valid.
SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
  if (parent != nullptr && parent->scene_ != this) {
    throw Error(ErrorKind::Argument, "A new object's parent must belong to the same scene.");
  }
  std::unique_ptr<SceneObject> object(new SceneObject(*manager_, *this, std::move(name)));
  SceneObject& created = *object;
  if (parent != nullptr) {
    created.parent_ = parent;
    parent->ownedChildren_.push_back(std::move(object));
    parent->children_.push_back(&created);
  } else {
    AdoptRoot(std::move(object));
  }
  return created;
}

uint64_t Scene::StructureVersion() const { return manager_->structureVersion_; }

SceneObject* Scene::FindRoot(std::string_view name) const {
  const auto found = std::ranges::find_if(roots_, [&](const SceneObject* root) { return root->Name() == name; });
  return found == roots_.end() ? nullptr : *found;
}

// Sets the scene of the root alone; a caller moving a subtree between scenes must also run
// SetSceneRecursive.
void Scene::AdoptRoot(std::unique_ptr<SceneObject> object) {
  object->scene_ = this;
  roots_.push_back(object.get());
  ownedRoots_.push_back(std::move(object));
}

std::unique_ptr<SceneObject> Scene::ReleaseRoot(SceneObject& object) {
  std::erase(roots_, &object);
  const auto owned = std::ranges::find_if(ownedRoots_, [&](const auto& root) { return root.get() == &object; });
  if (owned == ownedRoots_.end()) throw Error(ErrorKind::InvalidOperation, "The object is not a root of this scene.");
  std::unique_ptr<SceneObject> released = std::move(*owned);
  ownedRoots_.erase(owned);
  return released;
}

}  // namespace Kelvox::Platform
