#include "platform/ui/UiInputModule.h"

#include "platform/scene/Runtime.h"
#include "platform/ui/UiSystem.h"

namespace Kelvox::Platform {

void UiInputModule::OnEnable() { Runtime::Current().Get<UiSystem>().AddInputModule(); }

// The runtime may be shutting down when the last components are disabled.
void UiInputModule::OnDisable() {
  if (Runtime::Exists()) Runtime::Current().Get<UiSystem>().RemoveInputModule();
}

}  // namespace Kelvox::Platform
