/*
 * Checks how an operation announces its end. Actions registered with OnCompleted are not called by
 * Complete() or by the registration; they wait in the shared CompletionQueue until RunPending()
 * drains it, and run on the thread that does so. The returned Subscription must be kept, since
 * resetting it cancels the action.
 */
#include "platform/core/AsyncOperation.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace Kelvox::Platform {
namespace {

class AsyncOperationTest : public ::testing::Test {
 protected:
  std::shared_ptr<CompletionQueue> queue_ = std::make_shared<CompletionQueue>();
  std::shared_ptr<AsyncOperation> operation_ = std::make_shared<AsyncOperation>(queue_);
};

TEST_F(AsyncOperationTest, ActionsRunAtTheNextBoundaryNeverInsideTheRegisteringCall) {
  std::vector<int> ran;
  Subscription early = operation_->OnCompleted([&] { ran.push_back(1); });
  operation_->Complete();
  EXPECT_TRUE(operation_->IsDone());
  EXPECT_TRUE(ran.empty());
  // Registering on an operation that is already done also waits for the queue, so the caller has
  // its handle before the action runs.
  Subscription late = operation_->OnCompleted([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  queue_->RunPending();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // A second drain finds nothing left, so each action runs once.
  queue_->RunPending();
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(AsyncOperationTest, DroppingTheHandleCancelsTheAction) {
  bool ran = false;
  Subscription handle = operation_->OnCompleted([&] { ran = true; });
  handle.Reset();
  operation_->Complete();
  queue_->RunPending();
  EXPECT_FALSE(ran);
}

TEST_F(AsyncOperationTest, FailureKeepsTheFirstEndAndItsReason) {
  operation_->Report(0.4f);
  EXPECT_FLOAT_EQ(operation_->Progress(), 0.4f);
  EXPECT_FALSE(operation_->Failed());
  operation_->Fail("no such scene");
  // The first end wins: this call neither clears the failure nor its reason. Progress still moves
  // from 0.4 to 1, because a failed operation has ended too.
  operation_->Complete();
  EXPECT_TRUE(operation_->Failed());
  EXPECT_EQ(operation_->FailureReason(), "no such scene");
  EXPECT_FLOAT_EQ(operation_->Progress(), 1.0f);
}

TEST_F(AsyncOperationTest, CompletesFromAWorkerAndRunsTheActionOnTheDrainingThread) {
  std::thread::id ranOn;
  Subscription handle = operation_->OnCompleted([&] { ranOn = std::this_thread::get_id(); });
  std::thread([op = operation_] { op->Complete(); }).join();
  queue_->RunPending();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace Kelvox::Platform
