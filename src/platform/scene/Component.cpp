/*
 * Works out when a component counts as active and passes enable changes and routine requests on to
 * its object's scene manager. The manager and its routine scheduler are reached through object_,
 * so a component without an object only records its flag and runs nothing.
 */
#include "platform/scene/Component.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/core/Log.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is already changed here, so the manager sees the new state.
  if (object_ != nullptr) object_->Manager().Refresh(*this);
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ != nullptr && object_->ActiveInHierarchy();
}

std::string Component::TypeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangler allocates its result with malloc, so it must be released with free, not delete.
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                        &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

RoutineId Component::StartRoutine(Routine routine) {
  // enabled_ is left out on purpose of the test: a disabled component may still start routines.
  if (object_ == nullptr || destroyed_ || !object_->ActiveInHierarchy() || !object_->OwnerScene().IsLoaded()) {
    Log::Warning(fmt::format("{} cannot start a routine: its object is not active.", TypeName()));
    return 0;
  }
  return object_->Manager().Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
  if (object_ != nullptr) object_->Manager().Routines().Stop(id);
}

void Component::StopAllRoutines() {
  if (object_ != nullptr) object_->Manager().Routines().StopAll(*this);
}

}  // namespace Kelvox::Platform
