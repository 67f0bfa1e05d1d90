#pragma once
// The handle of a callback scheduled on an element: move-only; dropping it (or resetting it) cancels the callback.
// Items run on unscaled time at the UI update; a paused or dropped item never runs.

#include <functional>
#include <memory>

namespace Kelvox::Platform {

class Element;

class ScheduledItem {
 public:
  ScheduledItem() = default;
  ~ScheduledItem() { Reset(); }
  ScheduledItem(ScheduledItem&& other) noexcept = default;
  ScheduledItem& operator=(ScheduledItem&& other) noexcept {
    if (this != &other) {
      Reset();
      entry_ = std::move(other.entry_);
    }
    return *this;
  }
  ScheduledItem(const ScheduledItem&) = delete;
  ScheduledItem& operator=(const ScheduledItem&) = delete;

  void Pause();
  // Starts the delay again from now.
  void Resume();
  // Turns the item into a repeating one: after its first run it runs again every `intervalMs`.
  ScheduledItem& Every(double intervalMs);
  void Reset();
  // Scheduled, not yet run (or repeating), and not dropped; a paused item is still pending.
  bool IsPending() const;
  bool IsPaused() const;

  // The shared state between the element's scheduler and this handle.
  struct Entry {
    Element* owner = nullptr;
    std::function<void()> callback;
    double delaySeconds = 0;
    double intervalSeconds = -1;  // negative: runs once
    double dueAt = 0;
    bool timed = false;  // dueAt is set; false until the element is in a panel
    bool paused = false;
    bool done = false;
    bool running = false;
    uint64_t sequence = 0;
  };
  explicit ScheduledItem(std::weak_ptr<Entry> entry) : entry_(std::move(entry)) {}

 private:
  std::weak_ptr<Entry> entry_{};
};

}  // namespace Kelvox::Platform
