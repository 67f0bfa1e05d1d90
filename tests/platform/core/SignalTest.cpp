/*
 * Checks Signal together with the handles that keep its handlers connected. Connect returns a
 * Subscription, and resetting, overwriting or destroying it disconnects the handler, so a test has
 * to hold the handle for as long as it expects calls. The harder cases change the connections
 * while Emit is running, let a handler throw, or let the handle outlive its signal.
 */
#include "platform/core/Signal.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Subscription.h"

namespace Kelvox::Platform {
namespace {

TEST(SubscriptionTest, UnhooksOnceWhenResetMovedOrDestroyed) {
  int unhooked = 0;
  {
    Subscription first([&] { ++unhooked; });
    // Moving hands over the duty to unhook, so resetting the emptied first handle does nothing.
    Subscription second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    first.Reset();
    EXPECT_EQ(unhooked, 0);
    second.Reset();
    second.Reset();
    EXPECT_EQ(unhooked, 1);
    Subscription third([&] { ++unhooked; });
    // Assigning over a live handle unhooks the old action at once, taking the count from 1 to 2.
    // The new action adds its 10 when the scope ends, giving 12.
    third = Subscription([&] { unhooked += 10; });
    EXPECT_EQ(unhooked, 2);
  }
  EXPECT_EQ(unhooked, 12);
}

TEST(SubscriptionTest, SubscriptionsClearInReverseOrderAndOnDestruction) {
  std::vector<int> order;
  {
    Subscriptions all;
    all += Subscription([&] { order.push_back(1); });
    all += Subscription([&] { order.push_back(2); });
    all.Clear();
    EXPECT_TRUE(all.Empty());
    // This one is left for the destructor, which is why 3 comes after the 2 and 1 from Clear().
    all += Subscription([&] { order.push_back(3); });
  }
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

TEST(SignalTest, CallsHandlersInConnectionOrderUntilTheirHandleGoes) {
  Signal<int> signal;
  std::vector<std::string> calls;
  Subscription a = signal.Connect([&](int v) { calls.push_back("a" + std::to_string(v)); });
  Subscription b = signal.Connect([&](int v) { calls.push_back("b" + std::to_string(v)); });
  signal.Emit(1);
  a.Reset();
  signal.Emit(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "b2"}));
  EXPECT_EQ(signal.HandlerCount(), 1u);
}

TEST(SignalTest, HandlerDisconnectedDuringEmitIsNotCalledLaterInIt) {
  Signal<> signal;
  std::vector<std::string> calls;
  // Both handles are declared before the first handler so that it can capture them by reference;
  // they are filled in afterwards.
  Subscription self;
  Subscription later;
  Subscription first = signal.Connect([&] {
    calls.push_back("first");
    later.Reset();
    self.Reset();
  });
  self = signal.Connect([&] { calls.push_back("self"); });
  later = signal.Connect([&] { calls.push_back("later"); });
  signal.Emit();
  signal.Emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
}

TEST(SignalTest, HandlerAddedDuringEmitWaitsForTheNextOne) {
  Signal<> signal;
  int added = 0;
  std::optional<Subscription> extra;
  Subscription adder = signal.Connect([&] {
    // The check keeps the second Emit from connecting another handler, so one added handler
    // accounts for the count of 1.
    if (!extra) extra = signal.Connect([&] { ++added; });
  });
  signal.Emit();
  EXPECT_EQ(added, 0);
  signal.Emit();
  EXPECT_EQ(added, 1);
}

TEST(SignalTest, ThrowingHandlerIsLoggedAndTheOthersStillRun) {
  Log::SetEchoToStderr(false);
  // The capture has to exist before Emit, or the logged exception would not be in it.
  const LogCapture log;
  Signal<> signal;
  bool secondRan = false;
  Subscription first = signal.Connect([] { throw std::runtime_error("boom"); });
  Subscription second = signal.Connect([&] { secondRan = true; });
  signal.Emit();
  Log::SetEchoToStderr(true);
  EXPECT_TRUE(secondRan);
  EXPECT_TRUE(log.Contains("boom"));
}

TEST(SignalTest, HandleOutlivingItsSignalIsInert) {
  Subscription handle;
  {
    Signal<> signal;
    handle = signal.Connect([] {});
  }
  // The signal is already destroyed, so the handle must not reach back into it.
  handle.Reset();
  EXPECT_FALSE(handle);
}

TEST(SignalTest, ConnectsFromManyThreadsWithoutLosingHandlers) {
  Signal<> signal;
  std::atomic<int> calls{0};
  // Sized up front so that threads write to separate elements and nothing reallocates: thread 2 at
  // i = 5 uses slot 205. The handles also have to be kept, because dropping one would disconnect
  // its handler.
  std::vector<Subscription> handles(400);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) handles[static_cast<size_t>(t * 100 + i)] = signal.Connect([&] { ++calls; });
    });
  }
  for (auto& thread : threads) thread.join();
  signal.Emit();
  EXPECT_EQ(calls.load(), 400);
}

}  // namespace
}  // namespace Kelvox::Platform
