#pragma once
// An object of a scene: a name, a layer, a pose relative to its parent, children, and components. The scene owns
// its root objects, an object its children and components. Destroy is deferred to the end of the frame.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Quat.h"
#include "platform/core/Subscription.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Kelvox::Platform {

class AnimationEventHandlers;
struct AnimationEvent;
class Scene;
class SceneManager;

// A world pose composed once, for callers that map several points through the same object.
struct WorldPose {
  Vec3 position{};
  Quat rotation{};
  Vec3 scale = Vec3::One();

  Vec3 TransformPoint(Vec3 local) const { return position + rotation * Vec3::Scale(scale, local); }
  // Axes with a zero scale map to 0.
  Vec3 InverseTransformPoint(Vec3 world) const;
};

class SceneObject : public RefTarget {
 public:
  ~SceneObject();

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  // Local pose, relative to the parent.
  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 position) {
    localPosition_ = position;
    PoseChanged();
  }
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat rotation) {
    localRotation_ = rotation.Normalized();
    PoseChanged();
  }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 scale) {
    localScale_ = scale;
    PoseChanged();
  }

  // World pose, composed through the parents. It is kept from one read to the next until this object's or a
  // parent's local pose or parent changes, so reads after a change give exactly what composing again would.
  const WorldPose& Pose() const { return poseStale_ ? ComposePose() : world_; }
  Vec3 Position() const { return Pose().position; }
  void SetPosition(Vec3 position);
  Quat Rotation() const { return Pose().rotation; }
  void SetRotation(Quat rotation);
  // Scale in world space, ignoring the shear that rotated non-uniform parents would add.
  Vec3 LossyScale() const { return Pose().scale; }
  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  Vec3 Right() const { return Rotation() * Vec3::Right(); }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }
  Vec3 TransformPoint(Vec3 local) const { return Pose().TransformPoint(local); }
  Vec3 InverseTransformPoint(Vec3 world) const { return Pose().InverseTransformPoint(world); }
  Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }

  SceneObject* Parent() const { return parent_; }
  // Moves this object under `parent` (null: a root of the parent's scene, or of its own). With keepWorldPose the
  // world pose stays; otherwise the local one does. Error(Argument) for itself or one of its descendants.
  void SetParent(SceneObject* parent, bool keepWorldPose = true);
  std::span<SceneObject* const> Children() const { return children_; }
  SceneObject* FindChild(std::string_view name) const;
  // Self or below, depth-first, by exact name or ASCII case ignored.
  SceneObject* FindDescendant(std::string_view name, bool ignoreCase = false);
  Scene& OwnerScene() const { return *scene_; }
  SceneManager& Manager() const { return *manager_; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  template <class T, class... A>
  T& AddComponent(A&&... arguments) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    auto component = std::make_unique<T>(std::forward<A>(arguments)...);
    T& added = *component;
    Attach(std::move(component));
    return added;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& component : components_) {
      if (auto* match = dynamic_cast<T*>(component.get()); match != nullptr && !component->destroyed_) return match;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (const auto& component : components_) {
      if (auto* match = dynamic_cast<T*>(component.get()); match != nullptr && !component->destroyed_) {
        found.push_back(match);
      }
    }
    return found;
  }
  // This object and its descendants, depth-first; inactive ones only when asked.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    CollectInChildren(found, includeInactive);
    return found;
  }
  std::vector<Component*> Components() const;

  // Clip events that the animators and clip players of this object fire reach the handlers bound to their
  // function name, in binding order; the handle unbinds.
  [[nodiscard]] Subscription BindAnimationEvent(std::string function,
                                                std::function<void(const AnimationEvent&)> handler);
  // Returns how many handlers ran; a throwing handler is logged and the others still run.
  size_t SendAnimationEvent(const AnimationEvent& event);

  // A root object survives scene loads. On a child it logs a warning and does nothing.
  void KeepAcrossLoads();
  bool KeptAcrossLoads() const;
  // Destroyed at the end of the frame in which `afterGameSeconds` of game time have passed, with its children
  // and components; Refs read null from then on.
  void Destroy(double afterGameSeconds = 0);
  bool DestroyRequested() const { return destroyRequested_; }

 private:
  friend class Scene;
  friend class SceneManager;
  SceneObject(SceneManager& manager, Scene& scene, std::string name);

  void Attach(std::unique_ptr<Component> component);
  const WorldPose& ComposePose() const;
  // Marks the kept world pose of this object and its descendants for composing again. A stale object's
  // descendants are all stale (composing a child composes its parent first), so the walk stops at one.
  void PoseChanged();
  void SetSceneRecursive(Scene& scene);
  template <class T>
  void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    CollectBelow(found, includeInactive);
  }
  // The same below an object already known to count; casts walk the whole scene this way, so it allocates
  // nothing but the result and asks each child only for its own flag.
  template <class T>
  void CollectBelow(std::vector<T*>& found, bool includeInactive) const {
    for (const auto& component : components_) {
      if (auto* match = dynamic_cast<T*>(component.get()); match != nullptr && !component->destroyed_) {
        found.push_back(match);
      }
    }
    for (const SceneObject* child : children_) {
      if (includeInactive || child->ActiveSelf()) child->CollectBelow(found, includeInactive);
    }
  }
  std::unique_ptr<SceneObject> DetachChild(SceneObject& child);

  SceneManager* manager_;
  Scene* scene_;
  std::string name_;
  int layer_ = 0;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_ = Vec3::One();
  mutable WorldPose world_;
  mutable bool poseStale_ = true;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> ownedChildren_;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool destroyRequested_ = false;
  std::unique_ptr<AnimationEventHandlers> animationEvents_;
};

}  // namespace Kelvox::Platform
