/*
 * Jobs wait in one deque under mutex_, and each worker's Loop takes the oldest and runs it with
 * the lock released. Once the destructor sets stopping_, Enqueue cancels new jobs on the calling
 * thread.
 */
#include "platform/core/WorkerPool.h"

#include <algorithm>

namespace Kelvox::Platform {

WorkerPool::WorkerPool(std::shared_ptr<CompletionQueue> completions, size_t threads)
    : completions_(std::move(completions)) {
  const size_t count = std::max<size_t>(threads, 1);
  threads_.reserve(count);
  for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { Loop(); });
}

WorkerPool::~WorkerPool() {
  std::deque<Job> abandoned;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Emptying the queue under the lock leaves workers nothing to start.
    abandoned.swap(jobs_);
  }
  wake_.notify_all();
  for (Job& job : abandoned) job.cancel();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Enqueue(std::function<void()> run, std::function<void()> cancel) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      jobs_.push_back(Job{std::move(run), std::move(cancel)});
      wake_.notify_one();
      return;
    }
  }
  cancel();
}

void WorkerPool::Loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      // Waking with no job means stopping_ is set.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job.run();
  }
}

}  // namespace Kelvox::Platform
