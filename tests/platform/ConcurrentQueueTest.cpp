/*
 * Tests the queue first on one thread and then with two producers against one consumer. Order is
 * promised per producer, not between producers, so each item carries its producer's number and a
 * sequence number. A failed TryDequeue(out) must leave `out` as it was.
 */
#include "platform/core/ConcurrentQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <utility>
#include <vector>

namespace Kelvox::Platform {
namespace {

TEST(ConcurrentQueueTest, DequeuesInFifoOrder) {
  ConcurrentQueue<int> queue;
  EXPECT_FALSE(queue.TryDequeue().has_value());
  for (int i = 0; i < 3; ++i) queue.Enqueue(i);
  EXPECT_EQ(queue.Size(), 3U);
  EXPECT_EQ(queue.TryDequeue(), 0);
  int out = -1;
  EXPECT_TRUE(queue.TryDequeue(out));
  EXPECT_EQ(out, 1);
  queue.Clear();
  EXPECT_FALSE(queue.TryDequeue(out));
  EXPECT_EQ(out, 1);
}

TEST(ConcurrentQueueTest, KeepsEachProducersOrderAndLosesNothing) {
  constexpr int kProducers = 2;
  constexpr int kPerProducer = 20000;
  ConcurrentQueue<std::pair<int, int>> queue;
  std::vector<std::thread> producers;
  for (int producer = 0; producer < kProducers; ++producer) {
    producers.emplace_back([&queue, producer] {
      for (int sequence = 0; sequence < kPerProducer; ++sequence) queue.Enqueue({producer, sequence});
    });
  }
  // Drained while the producers still run, so enqueue and dequeue race.
  std::array<int, kProducers> next{};
  int received = 0;
  while (received < kProducers * kPerProducer) {
    const auto item = queue.TryDequeue();
    // An empty queue may just mean that the producers are behind, so the count ends the loop.
    if (!item) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(item->second, next[static_cast<size_t>(item->first)]) << "producer " << item->first;
    ++next[static_cast<size_t>(item->first)];
    ++received;
  }
  for (std::thread& producer : producers) producer.join();
  EXPECT_EQ(next, (std::array<int, kProducers>{kPerProducer, kPerProducer}));
  EXPECT_EQ(queue.Size(), 0U);
}

}  // namespace
}  // namespace Kelvox::Platform
