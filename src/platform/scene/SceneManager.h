#pragma once
// Scenes: the build list and its builders, loading by name or index (a queue, swapped at frame boundaries), the
// active scene and the objects kept across loads, and the component lifecycle the frame loop drives.
// A name resolves to a mounted pack's scene entry first (by path, or by file name without extension, ASCII case
// ignored; latest mount first), then to the build list.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/AsyncOperation.h"
#include "platform/scene/Scene.h"

namespace Kelvox::Platform {

class FrameTime;
class RoutineScheduler;

// Where a scene comes from and what its builder receives.
struct SceneDescription {
  std::string path;
  std::string builder;
  nlohmann::json data{};
  int buildIndex = -1;
};

class SceneManager {
 public:
  using Builder = std::function<void(Scene&, const nlohmann::json&)>;
  // Looks a name up among the mounted packs' scene entries.
  using PackSceneLookup = std::function<std::optional<SceneDescription>(std::string_view nameOrPath)>;

  SceneManager(FrameTime& time, RoutineScheduler& routines, std::shared_ptr<CompletionQueue> completions);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  void RegisterBuilder(std::string kind, Builder builder);
  void AddBuildScene(std::string path, std::string builder, nlohmann::json data = nlohmann::json::object());
  int BuildSceneCount() const { return static_cast<int>(buildList_.size()); }
  // Error(Argument) outside the build list.
  std::string BuildScenePath(int index) const;
  void SetPackSceneLookup(PackSceneLookup lookup) { packScenes_ = std::move(lookup); }

  // Queued in request order; each swaps after the load frames (default 1) once the one before it has. An
  // unknown scene fails at once with a warning and the current scene stays.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view nameOrPath);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  bool HasScene(std::string_view nameOrPath) const;
  void SetLoadFrames(int frames);

  Scene& ActiveScene() const { return *active_; }
  // Objects that survive loads live here.
  Scene& KeptObjects() const { return *kept_; }
  SceneObject& CreateObject(std::string name) { return active_->CreateObject(std::move(name)); }
  // The first component of type T on an active object: the active scene, then the kept objects.
  template <class T>
  T* FindFirst() const {
    if (T* found = active_->FindFirst<T>()) return found;
    return kept_->FindFirst<T>();
  }

 private:
  friend class Runtime;
  friend class SceneObject;
  friend class Component;
  friend class Scene;

  struct PendingLoad {
    std::shared_ptr<AsyncOperation> operation;
    SceneDescription scene;
    int framesLeft = 1;
  };

  // Frame steps, driven by the runtime.
  void BuildFirstScene();
  void AdvanceLoads();
  void RunUpdates();
  void RunLateUpdates();
  void RunDestroys();
  void DeliverFocus(bool focused);
  void DeliverPause(bool paused);
  void Shutdown();

  // Lifecycle, used by objects and components.
  void Register(Component& component);
  void Refresh(Component& component);
  void RefreshTree(SceneObject& object);
  void RequestDestroy(SceneObject& object, double afterGameSeconds);
  void MoveToKept(SceneObject& object);
  RoutineScheduler& Routines() { return *routines_; }
  // Scene indexes rebuild after a component is added or destroyed, or an object changes parent or scene.
  void StructureChanged() { ++structureVersion_; }
  const FrameTime& Time() const { return *time_; }

  std::optional<SceneDescription> Resolve(std::string_view nameOrPath) const;
  std::shared_ptr<AsyncOperation> Queue(std::optional<SceneDescription> scene, std::string_view asked);
  bool Swap(const SceneDescription& description, std::string* failure);
  void Wake(Scene& scene);
  void DestroyNow(SceneObject& object);
  void RunDestroyHooks(SceneObject& object);
  void Discard(Scene& scene);
  void CompactRegistry();
  template <class F>
  void Call(Component& component, const char* hook, F&& call);

  FrameTime* time_;
  RoutineScheduler* routines_;
  std::shared_ptr<CompletionQueue> completions_;
  std::vector<std::pair<std::string, Builder>> builders_;
  std::vector<SceneDescription> buildList_;
  PackSceneLookup packScenes_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> kept_;
  std::deque<PendingLoad> loads_;
  int loadFrames_ = 1;
  std::vector<Component*> components_;
  size_t vacantSlots_ = 0;
  uint64_t structureVersion_ = 1;
  bool inUpdatePass_ = false;
  struct PendingDestroy {
    Ref<SceneObject> object;
    double dueTime = 0;
  };
  std::vector<PendingDestroy> destroys_;
};

}  // namespace Kelvox::Platform
