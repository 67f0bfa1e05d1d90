/*
 * Reaches the entry shared with the element's scheduler through a weak pointer, so calls do
 * nothing once it is gone.
 */
#include "platform/ui/ScheduledItem.h"

#include <algorithm>

#include "platform/ui/Element.h"

namespace Kelvox::Platform {

void ScheduledItem::Pause() {
  if (auto entry = entry_.lock()) entry->paused = true;
}

void ScheduledItem::Resume() {
  auto entry = entry_.lock();
  // Resuming an item that isn't paused leaves its running delay alone.
  if (!entry || entry->done || !entry->paused) return;
  entry->paused = false;
  if (entry->owner != nullptr) entry->owner->ScheduleEntry(entry);
}

ScheduledItem& ScheduledItem::Every(double intervalMs) {
  // Negative input becomes 0, since a negative interval means run once; 250 stores 0.25.
  if (auto entry = entry_.lock()) entry->intervalSeconds = std::max(0.0, intervalMs) / 1000.0;
  return *this;
}

void ScheduledItem::Reset() {
  auto entry = entry_.lock();
  entry_.reset();
  if (!entry) return;
  // Marks a callback that drops its own handle as finished while its entry stays listed.
  entry->done = true;
  if (entry->owner == nullptr || entry->running) return;  // a running item is cleared after its call returns
  auto& list = entry->owner->scheduled_;
  list.erase(std::remove(list.begin(), list.end(), entry), list.end());
}

bool ScheduledItem::IsPending() const {
  const auto entry = entry_.lock();
  return entry && !entry->done && entry->owner != nullptr;
}

bool ScheduledItem::IsPaused() const {
  const auto entry = entry_.lock();
  return entry && entry->paused;
}

}  // namespace Kelvox::Platform
