#pragma once
// Pending work with a progress figure and an end: done, or failed with a reason. Completion actions run on the
// main thread through the owner's CompletionQueue, at a frame boundary, never inside the registering call.
// Operations are held as shared_ptr; producers call Report and Complete or Fail, from any thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/CompletionQueue.h"
#include "platform/core/Subscription.h"

namespace Kelvox::Platform {

class AsyncOperation {
 public:
  explicit AsyncOperation(std::shared_ptr<CompletionQueue> completions);
  virtual ~AsyncOperation();
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;

  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  bool Failed() const { return IsDone() && failed_; }
  // Empty unless Failed().
  std::string FailureReason() const;
  // 0 to 1; 1 once done.
  float Progress() const { return IsDone() ? 1.0f : progress_.load(std::memory_order_relaxed); }

  // Runs `action` once, after the operation is done (at once on the next boundary when it already is). Dropping
  // the handle before then cancels it.
  [[nodiscard]] Subscription OnCompleted(std::function<void()> action);

  // Producer side.
  void Report(float progress);
  void Complete() { Finish(false, {}); }
  void Fail(std::string reason) { Finish(true, std::move(reason)); }

 private:
  struct Action {
    std::function<void()> run;
    std::atomic<bool> live{true};
  };
  void Finish(bool failed, std::string reason);
  void Schedule(const std::shared_ptr<Action>& action);

  std::shared_ptr<CompletionQueue> completions_;
  mutable std::mutex mutex_;
  std::atomic<bool> done_{false};
  std::atomic<float> progress_{0};
  bool failed_ = false;
  std::string reason_;
  std::vector<std::shared_ptr<Action>> actions_;
};

}  // namespace Kelvox::Platform
