#include "platform/ui/UiEventSystem.h"

#include "platform/scene/Runtime.h"
#include "platform/ui/UiSystem.h"

namespace Kelvox::Platform {

void UiEventSystem::OnEnable() { Runtime::Current().Get<UiSystem>().AddEventSystem(); }

// The runtime may be shutting down when the last components are disabled.
void UiEventSystem::OnDisable() {
  if (Runtime::Exists()) Runtime::Current().Get<UiSystem>().RemoveEventSystem();
}

}  // namespace Kelvox::Platform
