#pragma once
// Behaviour attached to a scene object. The runtime calls the hooks in the frame order: Awake and OnEnable when
// the component joins an active object, Start before its first Update, Update and LateUpdate every frame while
// enabled and active, OnDisable and OnDestroy at the end. A throwing hook is logged and the frame goes on.

#include <string>

#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"

namespace Kelvox::Platform {

class SceneObject;
class SceneManager;

class Component : public RefTarget {
 public:
  Component() = default;
  virtual ~Component();

  // Valid from Awake on (not in the constructor).
  SceneObject& Object() const { return *object_; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and not destroyed.
  bool IsActiveAndEnabled() const;
  // False for the engine's own components (documents, markers); true for the game's.
  virtual bool IsScript() const { return true; }
  // The demangled class name, for log lines.
  std::string TypeName() const;

  // Runs the first step now. A routine stops when it ends, when stopped, when the object is deactivated or when
  // this component is destroyed; disabling the component does not stop it. Returns 0, running nothing, when the
  // object is inactive.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}

 private:
  friend class SceneObject;
  friend class SceneManager;

  SceneObject* object_ = nullptr;
  size_t registryIndex_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  // OnEnable was delivered and OnDisable not yet.
  bool live_ = false;
  bool destroyed_ = false;
  // Added while the Update pass ran: starts next frame.
  int64_t startFrame_ = 0;
};

}  // namespace Kelvox::Platform
