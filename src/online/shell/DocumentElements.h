#pragma once
// Looking up the UI document's elements a panel binds to: a missing one is reported once, by the panel that
// needed it, and the panel goes on without it.

#include <fmt/format.h>

#include <string_view>

#include "platform/core/Log.h"
#include "platform/ui/Element.h"

namespace Kelvox::Network::DocumentElements {

template <class T = Platform::Element>
T* Required(Platform::Element& root, std::string_view name, std::string_view panel) {
  T* found = root.Find<T>(name);
  if (found == nullptr) {
    Platform::Log::Warning(fmt::format("The {} found no \"{}\" in the UI document; it is left out", panel, name));
  }
  return found;
}

}  // namespace Kelvox::Network::DocumentElements
