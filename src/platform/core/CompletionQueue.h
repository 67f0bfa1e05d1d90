#pragma once
// Work handed to the main thread: any thread posts, the runtime runs what is pending at a frame boundary.
// Completion actions of async operations go through it, so they never run inside the call that registered them.

#include <functional>
#include <mutex>
#include <vector>

namespace Kelvox::Platform {

class CompletionQueue {
 public:
  void Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
  }

  // Runs what was posted before the call; work posted meanwhile waits for the next call. A throwing action is
  // logged and the rest still run. Main thread only.
  void RunPending();

  size_t PendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace Kelvox::Platform
