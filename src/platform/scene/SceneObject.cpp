/*
 * Maintains the object tree: ownership, cached world poses, active state and attached components.
 * A parent owns its children in ownedChildren_ and walks them through children_, so both lists
 * change together. Local values are the stored truth; world poses are composed on demand and
 * marked stale by PoseChanged. Changes that can affect whether components run end in the manager's
 * Refresh or RefreshTree, which calls the hooks.
 */
#include "platform/scene/SceneObject.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/animation/AnimationEventHandlers.h"
#include "platform/assets/AssetNames.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Platform {

namespace {

// A zero scale inverts to 0 rather than infinity, so a flattened axis yields 0 in local space.
float SafeInverse(float value) { return value == 0 ? 0.0f : 1.0f / value; }

Vec3 InverseScale(Vec3 scale) { return {SafeInverse(scale.x), SafeInverse(scale.y), SafeInverse(scale.z)}; }

}  // namespace

SceneObject::SceneObject(SceneManager& manager, Scene& scene, std::string name)
    : manager_(&manager), scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Components go before the children they may point at.
  components_.clear();
  children_.clear();
  ownedChildren_.clear();
}

// Undoes translation, then rotation, then scale. Unrotated at (10, 0, 0) with scale 2, the world
// point (14, 0, 0) becomes (2, 0, 0).
Vec3 WorldPose::InverseTransformPoint(Vec3 world) const {
  return Vec3::Scale(InverseScale(scale), rotation.Inverse() * (world - position));
}

const WorldPose& SceneObject::ComposePose() const {
  if (parent_ == nullptr) {
    world_ = {localPosition_, localRotation_, localScale_};
  } else {
    const WorldPose& parent = parent_->Pose();
    world_ = {parent.TransformPoint(localPosition_), parent.rotation * localRotation_,
              Vec3::Scale(parent.scale, localScale_)};
  }
  poseStale_ = false;
  return world_;
}

void SceneObject::PoseChanged() {
  // A stale object has no fresh descendants, because composing a child first asks for its parent's
  // pose. The walk can therefore stop here.
  if (poseStale_) return;
  poseStale_ = true;
  for (SceneObject* child : children_) child->PoseChanged();
}

void SceneObject::SetPosition(Vec3 position) {
  localPosition_ = parent_ != nullptr ? parent_->InverseTransformPoint(position) : position;
  PoseChanged();
}

void SceneObject::SetRotation(Quat rotation) {
  const Quat world = rotation.Normalized();
  localRotation_ = parent_ != nullptr ? (parent_->Rotation().Inverse() * world).Normalized() : world;
  PoseChanged();
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  // Starts at the new parent itself, so making an object its own parent is refused too.
  for (const SceneObject* up = parent; up != nullptr; up = up->parent_) {
    if (up == this) throw Error(ErrorKind::Argument, fmt::format("{} cannot become its own descendant.", name_));
  }
  // World values must be read before detaching, which clears parent_ and with it the chain they
  // come from.
  const Vec3 position = Position();
  const Quat rotation = Rotation();
  const Vec3 scale = LossyScale();

  std::unique_ptr<SceneObject> self = parent_ != nullptr ? parent_->DetachChild(*this) : scene_->ReleaseRoot(*this);
  if (parent != nullptr) {
    parent->ownedChildren_.push_back(std::move(self));
    parent->children_.push_back(this);
    parent_ = parent;
    // The new parent may belong to another scene, and every descendant has to follow.
    SetSceneRecursive(*parent->scene_);
  } else {
    parent_ = nullptr;
    scene_->AdoptRoot(std::move(self));
  }
  manager_->StructureChanged();
  PoseChanged();
  if (keepWorldPose) {
    SetPosition(position);
    SetRotation(rotation);
    // A world scale of 6 under a parent of scale 2 becomes a local 3; where the parent's scale is
    // 0 the result is 0.
    localScale_ = parent_ != nullptr ? Vec3::Scale(scale, InverseScale(parent_->LossyScale())) : scale;
    PoseChanged();
  }
  // The new ancestors may be inactive, or their scene not yet awake, so each component's state is
  // worked out again.
  manager_->RefreshTree(*this);
}

// Passes ownership to the caller, who must store or free the object. Its scene_ stays unchanged.
std::unique_ptr<SceneObject> SceneObject::DetachChild(SceneObject& child) {
  std::erase(children_, &child);
  const auto owned = std::ranges::find_if(ownedChildren_, [&](const auto& c) { return c.get() == &child; });
  if (owned == ownedChildren_.end()) throw Error(ErrorKind::InvalidOperation, "The object is not a child of this one.");
  std::unique_ptr<SceneObject> detached = std::move(*owned);
  ownedChildren_.erase(owned);
  child.parent_ = nullptr;
  return detached;
}

void SceneObject::SetSceneRecursive(Scene& scene) {
  scene_ = &scene;
  for (SceneObject* child : children_) child->SetSceneRecursive(scene);
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
  const auto found = std::ranges::find_if(children_, [&](const SceneObject* c) { return c->name_ == name; });
  return found == children_.end() ? nullptr : *found;
}

SceneObject* SceneObject::FindDescendant(std::string_view name, bool ignoreCase) {
  if (ignoreCase ? AssetNames::EqualsIgnoreAsciiCase(name_, name) : name_ == name) return this;
  for (SceneObject* child : children_) {
    if (SceneObject* found = child->FindDescendant(name, ignoreCase)) return found;
  }
  return nullptr;
}

// One inactive ancestor is enough to make the whole subtree inactive, whatever its own flags say.
bool SceneObject::ActiveInHierarchy() const {
  for (const SceneObject* up = this; up != nullptr; up = up->parent_) {
    if (!up->activeSelf_) return false;
  }
  return true;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  manager_->RefreshTree(*this);
}

// The component is linked, stored and registered before Refresh, because Awake and OnEnable may
// run inside that call and use the object.
void SceneObject::Attach(std::unique_ptr<Component> component) {
  component->object_ = this;
  Component& attached = *component;
  components_.push_back(std::move(component));
  manager_->StructureChanged();
  manager_->Register(attached);
  manager_->Refresh(attached);
}

std::vector<Component*> SceneObject::Components() const {
  std::vector<Component*> live;
  for (const auto& component : components_) {
    // Components being destroyed stay in components_ until the object is freed, so they are
    // filtered out here.
    if (!component->destroyed_) live.push_back(component.get());
  }
  return live;
}

// A child is owned by its parent, not by the scene, so only a root can be handed to the kept
// scene.
void SceneObject::KeepAcrossLoads() {
  if (parent_ != nullptr) {
    Log::Warning(fmt::format("KeepAcrossLoads ignored for {}: only a root object can be kept.", name_));
    return;
  }
  manager_->MoveToKept(*this);
}

bool SceneObject::KeptAcrossLoads() const { return scene_ == &manager_->KeptObjects(); }

void SceneObject::Destroy(double afterGameSeconds) { manager_->RequestDestroy(*this, afterGameSeconds); }

}  // namespace Kelvox::Platform
