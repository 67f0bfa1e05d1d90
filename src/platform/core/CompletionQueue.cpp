/*
 * Runs posted work in posting order, one batch per call.
 */
#include "platform/core/CompletionQueue.h"

#include <fmt/format.h>

#include <exception>

#include "platform/core/Log.h"

namespace Kelvox::Platform {

void CompletionQueue::RunPending() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but run without it, so an action can Post without deadlocking.
    batch.swap(pending_);
  }
  for (auto& work : batch) {
    try {
      work();
    } catch (const std::exception& error) {
      Log::Error(fmt::format("A completion action failed: {}", error.what()));
    }
  }
}

}  // namespace Kelvox::Platform
