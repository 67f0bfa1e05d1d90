#pragma once
// How the online panel's world side calls its panels: a panel that throws is reported once per panel and kind of
// call, and the panel's neighbours still run. Included by the world side's sources only.

#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "online/shell/OnlinePanel.h"

namespace Kelvox::Network {

template <class Panel, class F>
void OnlinePanel::Guard(Slot slot, Call call, Panel* panel, F&& run) const {
  if (panel == nullptr) return;
  try {
    std::forward<F>(run)(*panel);
  } catch (...) {
    WarnThrow(slot, call, std::current_exception());
  }
}

template <class Panel, class F>
bool OnlinePanel::Ask(Slot slot, Call call, Panel* panel, F&& run) const {
  if (panel == nullptr) return false;
  try {
    return std::forward<F>(run)(*panel);
  } catch (...) {
    WarnThrow(slot, call, std::current_exception());
    return false;
  }
}

template <class Port, class... Made, class... Given>
std::unique_ptr<Port> OnlinePanel::Create(Slot slot, const std::function<std::unique_ptr<Port>(Made...)>& factory,
                                          Given&&... arguments) {
  if (factory) {
    try {
      if (std::unique_ptr<Port> made = factory(std::forward<Given>(arguments)...)) return made;
    } catch (...) {
      WarnThrow(slot, Call::Create, std::current_exception());
    }
  }
  return std::make_unique<typename Port::Null>();
}

template <class T, class... Given>
std::unique_ptr<T> OnlinePanel::Construct(Slot slot, Given&&... arguments) {
  try {
    return std::make_unique<T>(std::forward<Given>(arguments)...);
  } catch (...) {
    WarnThrow(slot, Call::Create, std::current_exception());
    return nullptr;
  }
}

}  // namespace Kelvox::Network
