#include "platform/animation/AnimationEventHandlers.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "platform/core/Log.h"

namespace Kelvox::Platform {

uint64_t AnimationEventHandlers::Add(std::string function, Handler handler) {
  const uint64_t id = nextId_++;
  entries_.push_back(Entry{id, std::move(function), std::make_unique<Handler>(std::move(handler)), false});
  return id;
}

void AnimationEventHandlers::Remove(uint64_t id) {
  for (Entry& entry : entries_) {
    if (entry.id == id) entry.removed = removals_ = true;
  }
  if (sending_ == 0) Compact();
}

void AnimationEventHandlers::Compact() {
  if (!removals_) return;
  std::erase_if(entries_, [](const Entry& entry) { return entry.removed; });
  removals_ = false;
}

size_t AnimationEventHandlers::Send(const AnimationEvent& event, std::string_view objectName) {
  // A handler removed meanwhile (even the one running) is only marked, and dropped after the outermost call, so the
  // function being called stays where it is; handlers added meanwhile sit past `count`. Nothing is allocated or
  // reference-counted per call.
  ++sending_;
  const size_t count = entries_.size();
  const std::string& function = event.Function();
  size_t ran = 0;
  for (size_t i = 0; i < count; ++i) {
    if (entries_[i].removed || entries_[i].function != function) continue;
    Handler* handler = entries_[i].handler.get();
    ++ran;
    try {
      (*handler)(event);
    } catch (const std::exception& error) {
      Log::Error(fmt::format("Animation event {} on {} failed: {}", event.Function(), objectName, error.what()));
    }
  }
  if (--sending_ == 0) Compact();
  return ran;
}

}  // namespace Kelvox::Platform
