/*
 * Runs scene loads and drives component lifecycles from one flat registry, components_, kept in
 * registration order. A destroyed component leaves a null slot there, so passes can walk the list
 * by index while hooks change it, and CompactRegistry closes the gaps later. Load requests wait in
 * loads_ until AdvanceLoads hands the front one to Swap, which builds the new scene, tears down
 * the old one and wakes the new. Refresh decides when Awake and OnEnable run, while requested
 * destruction waits in destroys_ for RunDestroys.
 */
#include "platform/scene/SceneManager.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/assets/AssetNames.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/RoutineScheduler.h"

namespace Kelvox::Platform {

namespace {

// Hooks may destroy further objects while a destroy pass runs; beyond this many rounds the rest waits a frame.
constexpr int kMaxDestroyRounds = 64;
constexpr double kTimeTolerance = 1e-6;

std::string StemOf(std::string_view path) { return std::string(AssetNames::FileStem(path)); }

}  // namespace

// Starts with an empty, unnamed active scene, so ActiveScene has something to return before the
// first build.
SceneManager::SceneManager(FrameTime& time, RoutineScheduler& routines, std::shared_ptr<CompletionQueue> completions)
    : time_(&time),
      routines_(&routines),
      completions_(std::move(completions)),
      active_(new Scene(*this, "", "", -1)),
      kept_(new Scene(*this, "KeepAcrossLoads", "", -1)) {}

// Shutdown still uses the routine scheduler, which therefore has to outlive the manager.
SceneManager::~SceneManager() { Shutdown(); }

// An exception ends only the hook that threw it, and the pass goes on to the next component.
// Callers set their state flags before calling, so a hook that throws is not retried.
template <class F>
void SceneManager::Call(Component& component, const char* hook, F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    Log::Error(fmt::format("{}.{} failed: {}", component.TypeName(), hook, error.what()));
  } catch (...) {
    Log::Error(fmt::format("{}.{} failed with an unknown exception.", component.TypeName(), hook));
  }
}

// A kind registered again gets the new builder. Swap looks the builder up when the load runs, so
// queued loads use the replacement too.
void SceneManager::RegisterBuilder(std::string kind, Builder builder) {
  const auto found = std::ranges::find_if(builders_, [&](const auto& b) { return b.first == kind; });
  if (found != builders_.end()) {
    found->second = std::move(builder);
    return;
  }
  builders_.emplace_back(std::move(kind), std::move(builder));
}

void SceneManager::AddBuildScene(std::string path, std::string builder, nlohmann::json data) {
  const int index = BuildSceneCount();
  buildList_.push_back(SceneDescription{std::move(path), std::move(builder), std::move(data), index});
}

std::string SceneManager::BuildScenePath(int index) const {
  if (index < 0 || index >= BuildSceneCount()) {
    throw Error(ErrorKind::Argument, fmt::format("No build scene has index {}.", index));
  }
  return buildList_[static_cast<size_t>(index)].path;
}

void SceneManager::SetLoadFrames(int frames) {
  if (frames < 1) throw Error(ErrorKind::Argument, "A scene load takes at least one frame.");
  loadFrames_ = frames;
}

std::optional<SceneDescription> SceneManager::Resolve(std::string_view nameOrPath) const {
  if (packScenes_) {
    if (auto fromPack = packScenes_(nameOrPath)) return fromPack;
  }
  for (const SceneDescription& entry : buildList_) {
    if (AssetNames::EqualsIgnoreAsciiCase(entry.path, nameOrPath) ||
        AssetNames::EqualsIgnoreAsciiCase(AssetNames::FileStem(entry.path), nameOrPath)) {
      return entry;
    }
  }
  return std::nullopt;
}

bool SceneManager::HasScene(std::string_view nameOrPath) const { return Resolve(nameOrPath).has_value(); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view nameOrPath) {
  return Queue(Resolve(nameOrPath), nameOrPath);
}

// An index goes straight to the build list; pack scenes are not consulted.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  std::optional<SceneDescription> scene;
  if (buildIndex >= 0 && buildIndex < BuildSceneCount()) scene = buildList_[static_cast<size_t>(buildIndex)];
  return Queue(std::move(scene), fmt::format("build index {}", buildIndex));
}

std::shared_ptr<AsyncOperation> SceneManager::Queue(std::optional<SceneDescription> scene, std::string_view asked) {
  auto operation = std::make_shared<AsyncOperation>(completions_);
  if (!scene) {
    const std::string reason = fmt::format("Scene '{}' is neither in a mounted pack nor in the build.", asked);
    Log::Warning(reason);
    operation->Fail(reason);
    return operation;
  }
  // The description is stored by value, so later changes to the build list or the mounted packs do
  // not alter a queued load.
  loads_.push_back(PendingLoad{operation, std::move(*scene), loadFrames_});
  return operation;
}

// Skips the load queue. With an empty build list or a failed build, the empty starting scene stays
// active.
void SceneManager::BuildFirstScene() {
  if (buildList_.empty()) return;
  std::string failure;
  if (!Swap(buildList_.front(), &failure)) {
    Log::Warning(fmt::format("The first scene could not be built: {}", failure));
  }
}

void SceneManager::AdvanceLoads() {
  if (loads_.empty()) return;
  PendingLoad& front = loads_.front();
  // Only the front load counts down. With three load frames it reports 0.3, then 0.6, and swaps on
  // the third call; with the default of one it swaps on the first.
  if (--front.framesLeft > 0) {
    front.operation->Report(0.9f * static_cast<float>(loadFrames_ - front.framesLeft) / static_cast<float>(loadFrames_));
    return;
  }
  // Taken off the queue before Swap runs any hook, so a load requested by a hook waits behind the
  // others for a later call.
  PendingLoad load = std::move(front);
  loads_.pop_front();
  std::string failure;
  if (Swap(load.scene, &failure)) {
    load.operation->Complete();
    return;
  }
  Log::Warning(fmt::format("Scene '{}' could not be loaded: {}", load.scene.path, failure));
  load.operation->Fail(failure);
}

// The new scene is built completely before the old one is touched, so a missing builder or a
// builder that reports failure leaves the active scene as it was.
bool SceneManager::Swap(const SceneDescription& description, std::string* failure) {
  const auto builder = std::ranges::find_if(builders_, [&](const auto& b) { return b.first == description.builder; });
  if (builder == builders_.end()) {
    *failure = fmt::format("no builder is registered for '{}'", description.builder);
    return false;
  }
  std::unique_ptr<Scene> incoming(new Scene(*this, StemOf(description.path), description.path,
                                            description.buildIndex));
  // While this is false Refresh returns early: components the builder attaches are registered, but
  // none of them wakes yet.
  incoming->awake_ = false;
  try {
    builder->second(*incoming, description.data);
  } catch (const std::exception& error) {
    *failure = fmt::format("its builder failed: {}", error.what());
    Discard(*incoming);
    return false;
  }
  // From here ActiveScene is the new scene, even for the OnDisable and OnDestroy hooks of the old
  // one. Objects those hooks create through the manager land in the new scene and wake with it.
  std::unique_ptr<Scene> outgoing = std::exchange(active_, std::move(incoming));
  // A hook may add roots to the dying scene, hence the repeated rounds. Each works on a copy
  // because DestroyNow edits roots_; whatever is left after the last round is discarded without
  // hooks.
  for (int round = 0; round < kMaxDestroyRounds && !outgoing->roots_.empty(); ++round) {
    const std::vector<SceneObject*> roots = outgoing->roots_;
    for (SceneObject* root : roots) DestroyNow(*root);
  }
  Discard(*outgoing);
  outgoing.reset();
  active_->awake_ = true;
  Wake(*active_);
  CompactRegistry();
  return true;
}

void SceneManager::Wake(Scene& scene) {
  // Awake may attach components and grow the registry, so the size is read again each time.
  // Components wake in the order they were attached.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* component = components_[i];
    if (component != nullptr && component->object_->scene_ == &scene) Refresh(*component);
  }
}

// Drops a scene without running any hook, for half-built scenes and leftovers. Registry slots are
// cleared before the objects are freed, or later passes would follow dangling pointers.
void SceneManager::Discard(Scene& scene) {
  const auto forget = [this](SceneObject& object, auto& self) -> void {
    for (SceneObject* child : object.children_) self(*child, self);
    for (const auto& component : object.components_) {
      if (component->destroyed_) continue;
      component->destroyed_ = true;
      StructureChanged();
      component->live_ = false;
      routines_->StopAll(*component);
      components_[component->registryIndex_] = nullptr;
      ++vacantSlots_;
    }
  };
  for (SceneObject* root : scene.roots_) forget(*root, forget);
  scene.roots_.clear();
  scene.ownedRoots_.clear();
}

void SceneManager::Register(Component& component) {
  component.registryIndex_ = components_.size();
  // A component attached during the update pass of frame 10 may start in frame 11 at the earliest.
  component.startFrame_ = time_->FrameCount() + (inUpdatePass_ ? 1 : 0);
  components_.push_back(&component);
}

// Compares what a component's state should be with live_ and runs a hook only on a change, so
// repeated calls do nothing. Awake needs just an active object; OnEnable also needs the component
// enabled.
void SceneManager::Refresh(Component& component) {
  SceneObject& object = *component.object_;
  if (component.destroyed_ || !object.scene_->awake_) return;
  bool active = object.ActiveInHierarchy();
  if (active && !component.awoken_) {
    // Set before the call, so a nested Refresh caused by Awake itself cannot run Awake twice.
    component.awoken_ = true;
    Call(component, "Awake", [&] { component.Awake(); });
    // Awake may have deactivated its own object; read again, the state then keeps OnEnable from
    // running.
    active = object.ActiveInHierarchy();
  }
  // Deactivating the object stops its routines, while disabling only the component leaves them
  // running.
  if (!active) routines_->StopAll(component);
  const bool live = active && component.enabled_ && !component.destroyed_;
  if (live == component.live_) return;
  component.live_ = live;
  if (live) {
    Call(component, "OnEnable", [&] { component.OnEnable(); });
  } else {
    Call(component, "OnDisable", [&] { component.OnDisable(); });
  }
}

void SceneManager::RefreshTree(SceneObject& object) {
  for (size_t i = 0; i < object.components_.size(); ++i) Refresh(*object.components_[i]);
  // Copied because hooks may add, move or detach children during the walk.
  const std::vector<SceneObject*> children = object.children_;
  for (SceneObject* child : children) RefreshTree(*child);
}

void SceneManager::MoveToKept(SceneObject& object) {
  if (object.scene_ == kept_.get()) return;
  kept_->AdoptRoot(object.scene_->ReleaseRoot(object));
  object.SetSceneRecursive(*kept_);
  StructureChanged();
  // The kept scene is always awake, so an object moved here by a builder wakes at once instead of
  // waiting for the swap.
  RefreshTree(object);
}

void SceneManager::RunUpdates() {
  inUpdatePass_ = true;
  // Fixed for both loops, so components added by hooks wait for the next frame. All pending Starts
  // run before the first Update, and a component started here is also updated in this frame.
  const size_t count = components_.size();
  const int64_t frame = time_->FrameCount();
  for (size_t i = 0; i < count; ++i) {
    Component* component = components_[i];
    if (component == nullptr || component->started_ || !component->live_ || component->startFrame_ > frame) continue;
    component->started_ = true;
    Call(*component, "Start", [&] { component->Start(); });
  }
  for (size_t i = 0; i < count; ++i) {
    Component* component = components_[i];
    if (component == nullptr || !component->started_ || !component->live_) continue;
    Call(*component, "Update", [&] { component->Update(); });
  }
  inUpdatePass_ = false;
}

void SceneManager::RunLateUpdates() {
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* component = components_[i];
    // A component enabled after this frame's Start loop has not started, so it gets no LateUpdate
    // yet.
    if (component == nullptr || !component->started_ || !component->live_) continue;
    Call(*component, "LateUpdate", [&] { component->LateUpdate(); });
  }
}

void SceneManager::DeliverFocus(bool focused) {
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* component = components_[i];
    // Being live is enough here: a component that has not started yet still hears of focus
    // changes.
    if (component == nullptr || !component->live_) continue;
    Call(*component, "OnApplicationFocus", [&] { component->OnApplicationFocus(focused); });
  }
}

void SceneManager::DeliverPause(bool paused) {
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* component = components_[i];
    if (component == nullptr || !component->live_) continue;
    Call(*component, "OnApplicationPause", [&] { component->OnApplicationPause(paused); });
  }
}

void SceneManager::RequestDestroy(SceneObject& object, double afterGameSeconds) {
  object.destroyRequested_ = true;
  // A negative or NaN delay fails the comparison and counts as zero.
  const double delay = afterGameSeconds > 0 ? afterGameSeconds : 0.0;
  destroys_.push_back(PendingDestroy{Ref<SceneObject>(object), time_->Time() + delay});
}

void SceneManager::RunDestroys() {
  // Destroys requested by hooks without a delay are already due, so the next round handles them in
  // the same call.
  for (int round = 0; round < kMaxDestroyRounds && !destroys_.empty(); ++round) {
    // Absorbs rounding in summed frame times: an object due at 2.0 goes when the clock reads
    // 1.9999995, but not at 1.99.
    const double now = time_->Time() + kTimeTolerance;
    std::vector<Ref<SceneObject>> due;
    // Due entries are collected first, since the hooks run by DestroyNow may append to destroys_.
    std::erase_if(destroys_, [&](PendingDestroy& pending) {
      if (!pending.object) return true;
      if (pending.dueTime > now) return false;
      due.push_back(std::move(pending.object));
      return true;
    });
    if (due.empty()) break;
    for (const Ref<SceneObject>& object : due) {
      // Destroying an earlier entry may have taken this one along as its descendant.
      if (SceneObject* alive = object.Get()) DestroyNow(*alive);
    }
  }
  CompactRegistry();
}

// Hooks run while the object is still attached. The owner is looked up afterwards, and releasing
// the object frees its whole subtree.
void SceneManager::DestroyNow(SceneObject& object) {
  RunDestroyHooks(object);
  std::unique_ptr<SceneObject> released =
      object.parent_ != nullptr ? object.parent_->DetachChild(object) : object.scene_->ReleaseRoot(object);
  released.reset();
}

// Children finish before their parent. Within one object every live component gets OnDisable
// before the first OnDestroy, and a component that never woke gets neither.
void SceneManager::RunDestroyHooks(SceneObject& object) {
  object.destroyRequested_ = true;
  for (size_t i = 0; i < object.children_.size(); ++i) RunDestroyHooks(*object.children_[i]);
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component& component = *object.components_[i];
    if (component.destroyed_) continue;
    routines_->StopAll(component);
    if (!component.live_) continue;
    component.live_ = false;
    Call(component, "OnDisable", [&] { component.OnDisable(); });
  }
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component& component = *object.components_[i];
    if (component.destroyed_) continue;
    // Marked and unregistered before OnDestroy, so a nested destroy pass skips it and Components
    // no longer lists it.
    component.destroyed_ = true;
    StructureChanged();
    components_[component.registryIndex_] = nullptr;
    ++vacantSlots_;
    if (component.awoken_) Call(component, "OnDestroy", [&] { component.OnDestroy(); });
  }
}

void SceneManager::CompactRegistry() {
  // Compacts only when more than half the slots are empty: of 10 slots, 5 vacant ones stay and 6
  // trigger it. During the update pass indexes must not shift.
  if (inUpdatePass_ || vacantSlots_ * 2 <= components_.size()) return;
  std::erase(components_, nullptr);
  // Destruction clears a slot through this index; a stale one would remove another component.
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->registryIndex_ = i;
  vacantSlots_ = 0;
}

void SceneManager::Shutdown() {
  routines_->StopEverything();
  // The active scene goes first, so its hooks can still reach the kept objects.
  for (Scene* scene : {active_.get(), kept_.get()}) {
    if (scene == nullptr) continue;
    for (int round = 0; round < kMaxDestroyRounds && !scene->roots_.empty(); ++round) {
      const std::vector<SceneObject*> roots = scene->roots_;
      for (SceneObject* root : roots) DestroyNow(*root);
    }
    Discard(*scene);
  }
  // Failed last, so loads requested by the destroy hooks are answered as well.
  for (PendingLoad& load : loads_) load.operation->Fail("The runtime shut down.");
  loads_.clear();
  destroys_.clear();
}

}  // namespace Kelvox::Platform
