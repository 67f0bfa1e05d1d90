/*
 * Checks the three ways a pooled task can end: with a value, with an exception, or cancelled
 * because the pool is destroyed. Each test starts work through Run and watches the returned task
 * from the test thread, yielding until a condition holds. Completion hooks pass through the
 * completion queue shared with the pool, so the test decides when they run by calling RunPending.
 */
#include "platform/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/CompletionQueue.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform {
namespace {

// There is no time limit, so a condition that never comes true hangs the test. The condition may
// read only state that is meant to be shared between threads.
void SpinUntil(const std::function<bool()>& done) {
  while (!done()) std::this_thread::yield();
}

TEST(WorkerPoolTest, RunsOffTheMainThreadAndCompletesOnIt) {
  auto completions = std::make_shared<CompletionQueue>();
  WorkerPool pool(completions);
  const auto main = std::this_thread::get_id();
  auto task = pool.Run([main] { return std::this_thread::get_id() != main; });
  std::vector<std::string> journal;
  auto hook = task->OnCompleted([&] { journal.push_back(task->Result() ? "off the main thread" : "on it"); });
  // The task is marked done before its completion action is posted.
  SpinUntil([&] { return completions->PendingCount() > 0; });
  EXPECT_TRUE(task->IsDone());
  EXPECT_TRUE(journal.empty()) << "completion actions wait for the main thread";
  completions->RunPending();
  EXPECT_EQ(journal, (std::vector<std::string>{"off the main thread"}));
  EXPECT_FALSE(task->Failed());
}

TEST(WorkerPoolTest, AThrowingTaskFailsWithItsError) {
  auto completions = std::make_shared<CompletionQueue>();
  WorkerPool pool(completions);
  auto task = pool.Run([]() -> int {
    throw Error(ErrorKind::Io, "outer", std::make_exception_ptr(Error(ErrorKind::EndOfStream, "the file ended")));
  });
  SpinUntil([&] { return task->IsDone(); });
  EXPECT_TRUE(task->Failed());
  // The reason comes from the nested EndOfStream error, not from "outer", while the rethrown
  // exception keeps the outer kind, Io.
  EXPECT_EQ(task->FailureReason(), "the file ended");
  EXPECT_THROW(task->Result(), Error);
  try {
    std::rethrow_exception(task->Exception());
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Io);
  }
}

TEST(WorkerPoolTest, ShuttingDownFinishesRunningWorkAndCancelsQueuedWork) {
  auto completions = std::make_shared<CompletionQueue>();
  auto pool = std::make_unique<WorkerPool>(completions, 1);
  std::atomic<bool> started{false};
  std::shared_ptr<Task<int>> queued;
  // The running task may look for the queued one before it has been assigned. An atomic pointer
  // makes that wait well defined, where reading the shared_ptr itself would be a data race.
  std::atomic<Task<int>*> queuedSeen{nullptr};
  auto running = pool->Run([&] {
    started = true;
    // The only thread is busy here, so the queued task can end only by being cancelled.
    SpinUntil([&] { return queuedSeen.load() != nullptr && queuedSeen.load()->IsDone(); });
    return 1;
  });
  queued = pool->Run([] { return 2; });
  queuedSeen = queued.get();
  // Without this wait the first task could still be queued when the pool goes, and be cancelled
  // instead of returning 1.
  SpinUntil([&] { return started.load(); });
  // The running task returns only once the queued one is done, so the pool has to cancel its queue
  // before it joins the thread. The reverse order would deadlock here.
  pool.reset();
  EXPECT_EQ(running->Result(), 1);
  EXPECT_TRUE(queued->Failed());
  try {
    std::rethrow_exception(queued->Exception());
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Cancelled);
  }
}

}  // namespace
}  // namespace Kelvox::Platform
