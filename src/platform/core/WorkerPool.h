#pragma once
// A few threads for work that must stay off the main thread (hashing large files). Run queues the work and returns
// its Task at once; completion actions run on the main thread through the runtime's CompletionQueue. Destroying
// the pool finishes the work already running, fails the queued work and joins the threads.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/core/CompletionQueue.h"
#include "platform/core/Error.h"
#include "platform/core/Task.h"

namespace Kelvox::Platform {

class WorkerPool {
 public:
  static constexpr size_t kDefaultThreads = 2;

  explicit WorkerPool(std::shared_ptr<CompletionQueue> completions, size_t threads = kDefaultThreads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // `work` runs on a worker thread; what it throws fails the task with the innermost message.
  template <class F>
  auto Run(F work) -> std::shared_ptr<Task<std::invoke_result_t<F&>>> {
    using R = std::invoke_result_t<F&>;
    static_assert(!std::is_void_v<R>, "a task carries a result");
    auto task = std::make_shared<Task<R>>(completions_);
    Enqueue([task, work = std::move(work)]() mutable {
      try {
        task->Succeed(work());
      } catch (...) {
        const std::exception_ptr error = std::current_exception();
        task->Fault(error, InnermostMessage(error));
      }
    }, [task] { task->Fault(std::make_exception_ptr(Error(ErrorKind::Cancelled, kShutDown)), kShutDown); });
    return task;
  }

 private:
  static constexpr const char* kShutDown = "The worker pool shut down.";
  struct Job {
    std::function<void()> run;
    std::function<void()> cancel;
  };
  void Enqueue(std::function<void()> run, std::function<void()> cancel);
  void Loop();

  std::shared_ptr<CompletionQueue> completions_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace Kelvox::Platform
