/*
 * Parks completion actions until an operation ends: OnCompleted stores an entry, Finish takes the
 * stored ones out and posts them to the queue, and an action registered after the end is posted
 * directly. Each entry's live flag decides whether it still runs.
 */
#include "platform/core/AsyncOperation.h"

#include <algorithm>

namespace Kelvox::Platform {

AsyncOperation::AsyncOperation(std::shared_ptr<CompletionQueue> completions) : completions_(std::move(completions)) {}

AsyncOperation::~AsyncOperation() = default;

std::string AsyncOperation::FailureReason() const {
  std::lock_guard lock(mutex_);
  return failed_ ? reason_ : std::string{};
}

Subscription AsyncOperation::OnCompleted(std::function<void()> action) {
  auto entry = std::make_shared<Action>();
  entry->run = std::move(action);
  {
    std::lock_guard lock(mutex_);
    if (!IsDone()) actions_.push_back(entry);
  }
  // If Finish runs between the locked block and this check, the entry is posted twice; the
  // exchange in Schedule lets the first one run it and the second find it spent.
  if (IsDone()) Schedule(entry);
  std::weak_ptr<Action> weak = entry;
  return Subscription([weak] {
    if (const auto live = weak.lock()) live->live.store(false);
  });
}

void AsyncOperation::Report(float progress) {
  progress_.store(std::clamp(progress, 0.0f, 1.0f), std::memory_order_relaxed);
}

void AsyncOperation::Finish(bool failed, std::string reason) {
  std::vector<std::shared_ptr<Action>> ready;
  {
    std::lock_guard lock(mutex_);
    // The first outcome stands; a later Complete or Fail changes nothing.
    if (IsDone()) return;
    failed_ = failed;
    reason_ = std::move(reason);
    ready.swap(actions_);
    // Stored after failed_ with release order, because Failed() reads that flag without the lock
    // once IsDone() is true.
    done_.store(true, std::memory_order_release);
  }
  for (const auto& action : ready) Schedule(action);
}

void AsyncOperation::Schedule(const std::shared_ptr<Action>& action) {
  if (!completions_) return;
  completions_->Post([action] {
    if (action->live.exchange(false)) action->run();
  });
}

}  // namespace Kelvox::Platform
