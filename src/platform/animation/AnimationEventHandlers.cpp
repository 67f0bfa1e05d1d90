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
  std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

size_t AnimationEventHandlers::Send(const AnimationEvent& event, std::string_view objectName) {
  std::vector<std::pair<uint64_t, std::shared_ptr<Handler>>> due;
  for (const Entry& entry : entries_) {
    if (entry.function == event.Function()) due.emplace_back(entry.id, entry.handler);
  }
  size_t ran = 0;
  for (const auto& [id, handler] : due) {
    const bool stillBound =
        std::ranges::any_of(entries_, [bound = id](const Entry& entry) { return entry.id == bound; });
    if (!stillBound) continue;
    ++ran;
    try {
      (*handler)(event);
    } catch (const std::exception& error) {
      Log::Error(fmt::format("Animation event {} on {} failed: {}", event.Function(), objectName, error.what()));
    }
  }
  return ran;
}

}  // namespace Kelvox::Platform
