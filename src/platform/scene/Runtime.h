#pragma once
// The engine stand-in's root: one per process (one per test). It owns the services, reached with Get<S>()
// (SceneManager, FrameTime, RoutineScheduler, Application, Screen, InputSystem, UiSystem, Preferences,
// AssetPacks, BuiltinResources, AnimationSystem, AudioSystem, HttpClient, AndroidBridge), and runs frames in the fixed frame order.

#include <chrono>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

#include "platform/core/CompletionQueue.h"
#include "platform/core/MonotonicClock.h"
#include "platform/scene/RuntimeOptions.h"

namespace Kelvox::Platform {

class AndroidBridge;
class AnimationSystem;
class Application;
class AssetPacks;
class AudioSystem;
class FrameTime;
class HttpClient;
class InputSystem;
class Preferences;
class RoutineScheduler;
class SceneManager;
class Screen;
class UiSystem;

class Runtime {
 public:
  // Error(InvalidOperation) while another runtime exists; Error(Argument) without a data folder.
  explicit Runtime(RuntimeOptions options);
  // Stops every routine, destroys the scenes (OnDisable, OnDestroy) and saves the preferences.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Error(InvalidOperation) when no runtime exists.
  static Runtime& Current();
  static bool Exists();

  // Error(InvalidOperation) for a type that is not a service.
  template <class S>
  S& Get() const {
    return *static_cast<S*>(Find(typeid(S)));
  }

  // Run-on-load hooks: run by Boot, in registration order, before the first scene is built.
  void AddBeforeFirstScene(std::function<void()> hook);
  // Runs the hooks, then builds build scene 0. Step boots first when Boot was not called.
  void Boot();
  bool Booted() const { return booted_; }
  // One frame of `seconds`, in the frame order.
  void Step(double seconds);
  // Frames of dt 0 until `done` holds (true) or `wallLimit` of real time passed (false); for waits on real I/O.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds wallLimit);
  // The product loop: frames at the target rate until Application::Quit; returns the exit code.
  int RunUntilQuit();

  const MonotonicClock& Clock() const { return *clock_; }
  const std::shared_ptr<CompletionQueue>& Completions() const { return completions_; }

 private:
  struct Service {
    std::type_index type;
    std::shared_ptr<void> object;
  };
  template <class S>
  S& Own(std::shared_ptr<S> service) {
    services_.push_back(Service{typeid(S), service});
    return *service;
  }
  void* Find(std::type_index type) const;
  template <class F>
  void Guarded(const char* step, F&& run);

  RuntimeOptions options_;
  const MonotonicClock* clock_;
  std::shared_ptr<CompletionQueue> completions_;
  std::vector<Service> services_;
  FrameTime* time_ = nullptr;
  RoutineScheduler* routines_ = nullptr;
  SceneManager* scenes_ = nullptr;
  Application* application_ = nullptr;
  Screen* screen_ = nullptr;
  Preferences* preferences_ = nullptr;
  InputSystem* input_ = nullptr;
  UiSystem* ui_ = nullptr;
  AssetPacks* packs_ = nullptr;
  AnimationSystem* animation_ = nullptr;
  AudioSystem* audio_ = nullptr;
  HttpClient* http_ = nullptr;
  std::vector<std::function<void()>> beforeFirstScene_;
  bool booted_ = false;
};

}  // namespace Kelvox::Platform
