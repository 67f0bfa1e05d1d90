/*
 * Gives tests a text trace of component hooks, so that order can be checked by comparing vectors.
 * An override appends its entry first and then runs the matching action if one is set, so the
 * entry is there even when the action throws.
 */
#pragma once
// A component that writes each hook it receives into a shared journal ("name.Hook"), with optional actions.

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace Kelvox::Platform::Testing {

using Journal = std::vector<std::string>;

class Probe : public Component {
 public:
  // Keeps a pointer, so the journal must outlive the probe, whose OnDestroy still writes to it.
  Probe(Journal& journal, std::string name) : journal_(&journal), name_(std::move(name)) {}

  // Unset actions are skipped. They receive the probe, so a lambda needn't capture it.
  std::function<void(Probe&)> onStart;
  std::function<void(Probe&)> onUpdate;
  std::function<void(Probe&)> onLateUpdate;
  std::function<void(Probe&)> onDestroy;
  const std::string& Name() const { return name_; }
  void Note(const std::string& what) { journal_->push_back(name_ + "." + what); }

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override {
    Note("Start");
    if (onStart) onStart(*this);
  }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override {
    Note("LateUpdate");
    if (onLateUpdate) onLateUpdate(*this);
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override {
    Note("OnDestroy");
    if (onDestroy) onDestroy(*this);
  }
  void OnApplicationFocus(bool focused) override { Note(focused ? "Focus" : "Blur"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }

 private:
  Journal* journal_;
  std::string name_;
};

}  // namespace Kelvox::Platform::Testing
