#include "platform/animation/AnimationEventHandlers.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "platform/core/Log.h"

namespace Kelvox::Platform {

uint64_t AnimationEventHandlers::Add(std::string function, Handler handler) {
  const uint64_t id = nextId_++;
  entries_.push_back(Entry{id, std::move(function), std::make_shared<Handler>(std::move(handler))});
  return id;
}

void AnimationEventHandlers::Remove(uint64_t id) {
  for (Entry& entry : entries_) {
    if (entry.id == id) entry.handler.reset();
  }
  if (sending_ == 0) std::erase_if(entries_, [](const Entry& entry) { return entry.handler == nullptr; });
}

size_t AnimationEventHandlers::Send(const AnimationEvent& event, std::string_view objectName) {
  // Handlers removed meanwhile lose their function at once and are dropped after the outermost call; those added
  // meanwhile sit past `count`. Nothing is allocated for the call.
  ++sending_;
  const size_t count = entries_.size();
  size_t ran = 0;
  for (size_t i = 0; i < count; ++i) {
    if (entries_[i].handler == nullptr || entries_[i].function != event.Function()) continue;
    const std::shared_ptr<Handler> handler = entries_[i].handler;
    ++ran;
    try {
      (*handler)(event);
    } catch (const std::exception& error) {
      Log::Error(fmt::format("Animation event {} on {} failed: {}", event.Function(), objectName, error.what()));
    }
  }
  if (--sending_ == 0) std::erase_if(entries_, [](const Entry& entry) { return entry.handler == nullptr; });
  return ran;
}

}  // namespace Kelvox::Platform
