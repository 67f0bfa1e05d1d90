/*
 * Checks how the cipher library tells live handles from freed, invented and surplus ones, and that
 * threads with their own handles do not disturb each other. ExpectRefused makes every call on a
 * bad handle, and the tests then send a message through a good pair to show that it was not
 * affected. Most handles are owned by CipherHandle, which frees them at the end of its scope; raw
 * calls are used where a test needs to free one by hand.
 */
#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cipher/KelvoxCipher.h"
#include "cipher/CipherHandle.h"

namespace Kelvox::Cipher::Testing {
namespace {

// Every call on `handle` fails and leaves the buffers as they were.
void ExpectRefused(intptr_t handle) {
  SCOPED_TRACE(testing::Message() << "handle " << handle);
  // The outputs start at zero and the data at a fixed pattern, so a write by a refused call would
  // show in the comparisons below.
  PublicValue value{};
  uint16_t agreed = 0;
  uint16_t size = 0;
  EXPECT_EQ(kv_cipher_prepare(handle, value.data(), &agreed, &size), 0);
  EXPECT_EQ(value, PublicValue{});
  EXPECT_EQ(agreed, 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(kv_cipher_activate(handle, KV_CIPHER_KEY_BYTES, value.data(), KV_CIPHER_KEY_BYTES), 0);
  std::vector<uint8_t> data(16, 0x5A);
  EXPECT_EQ(kv_cipher_transform(handle, data.data(), static_cast<int32_t>(data.size()), 1), 0);
  EXPECT_EQ(data, std::vector<uint8_t>(16, 0x5A));
  // The call returns nothing to check. Callers look at a live handle afterwards to see that this
  // did not free it.
  kv_cipher_free(handle);
}

TEST(KelvoxCipherHandle, NewNeverReturnsTheFailureValues) {
  const CipherHandle client = CipherHandle::Client();
  const CipherHandle server = CipherHandle::Server();
  EXPECT_TRUE(client.Valid());
  EXPECT_TRUE(server.Valid());
  // Both handles are alive at this point, so their numbers must differ.
  EXPECT_NE(client.Get(), server.Get());
}

TEST(KelvoxCipherHandle, RefusesNumbersThatAreNotLiveHandles) {
  const CipherPair live = Connect();
  const intptr_t near = live.client.Get();
  // The last values lie around a live handle. Adding 4096 keeps its low 12 bits and adding 1 << 40
  // its low 40, so a lookup that ignored the upper bits would wrongly accept them.
  for (const intptr_t madeUp : {intptr_t{0}, intptr_t{-1}, intptr_t{1}, intptr_t{12345}, intptr_t{0x4B560000},
                                 INTPTR_MAX, INTPTR_MIN, near + 1, near - 1, near + 4096, near - 4096,
                                 near + (intptr_t{1} << 40)}) {
    if (madeUp == live.server.Get()) continue;  // A neighbour of the client's handle may be the server's.
    ExpectRefused(madeUp);
  }
  // None of the refused calls, frees included, reached the live pair.
  const std::vector<uint8_t> message = Text("still connected");
  EXPECT_EQ(live.server.Transform(live.client.Transform(message, true), false), message);
}

TEST(KelvoxCipherHandle, FreedHandleStaysDeadWhenItsSlotIsReused) {
  const intptr_t freed = kv_cipher_new();
  ASSERT_NE(freed, 0);
  kv_cipher_free(freed);
  // Created right after the free, so that it can take the slot that has just become available.
  const CipherHandle successor = CipherHandle::Client();
  ASSERT_TRUE(successor.Valid());
  EXPECT_NE(successor.Get(), freed);

  ExpectRefused(freed);  // Frees `freed` once more.
  kv_cipher_free(freed);
  // Activation needs a prepared handle. Prepare also expects success, so it fails here if the
  // stale frees reached the successor.
  successor.Prepare();
  EXPECT_EQ(successor.Activate(CipherHandle::Server().Prepare()), 1) << "the double free hit the successor";
}

TEST(KelvoxCipherHandle, FullTableRefusesNewHandlesUntilOneIsFreed) {
  // An upper bound for the loop, so the test ends with a failure if the library keeps handing out
  // handles.
  constexpr size_t kMoreThanTheTableHolds = 10'000;
  std::vector<CipherHandle> handles;
  while (handles.size() < kMoreThanTheTableHolds) {
    CipherHandle handle = CipherHandle::Client();
    if (!handle.Valid()) break;
    // Moving leaves 0 in the source, so its destructor does not free the handle now held by the
    // vector.
    handles.push_back(std::move(handle));
  }
  ASSERT_LT(handles.size(), kMoreThanTheTableHolds);
  ASSERT_FALSE(handles.empty());
  std::set<intptr_t> distinct;
  for (const CipherHandle& handle : handles) distinct.insert(handle.Get());
  EXPECT_EQ(distinct.size(), handles.size());
  // Server handles come out of the same table, so a table filled by clients refuses them as well.
  EXPECT_EQ(kv_cipher_new_server(), 0);

  // The number has to be read before pop_back, whose destructor frees the handle.
  const intptr_t released = handles.back().Get();
  handles.pop_back();
  const CipherHandle server = CipherHandle::Server();
  ASSERT_TRUE(server.Valid());
  EXPECT_NE(server.Get(), released);
  // A handle from before the table filled up still works with the newcomer.
  const CipherHandle& client = handles.front();
  // The client prepares before it activates, and the server is prepared inside the next call,
  // before its own activation.
  const PublicValue clientValue = client.Prepare();
  ASSERT_EQ(client.Activate(server.Prepare()), 1);
  ASSERT_EQ(server.Activate(clientValue), 1);
  const std::vector<uint8_t> message = Text("room again");
  EXPECT_EQ(server.Transform(client.Transform(message, true), false), message);
}

TEST(KelvoxCipherHandle, ThreadsUsingTheirOwnHandlesDoNotInterfere) {
  constexpr int kThreads = 8;
  constexpr int kConnectionsPerThread = 10;
  constexpr int kMessagesPerConnection = 50;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int index = 0; index < kThreads; ++index) {
    // The index is captured by value because the loop goes on changing it. The counter is captured
    // by reference and outlives the threads, which are joined before it is read.
    threads.emplace_back([&failures, index] {
      for (int connection = 0; connection < kConnectionsPerThread; ++connection) {
        const CipherPair pair = Connect();
        for (int round = 0; round < kMessagesPerConnection; ++round) {
          // Lengths run from 1 to 300: round 8 in thread 3 gives 1 + 299 = 300, and in thread 4 it
          // wraps to 1. The fill byte is the thread's index, so bytes from another thread would
          // not match.
          const std::vector<uint8_t> message(static_cast<size_t>(1 + (round * 37 + index) % 300),
                                             static_cast<uint8_t>(index));
          if (pair.server.Transform(pair.client.Transform(message, true), false) != message) ++failures;
          if (pair.client.Transform(pair.server.Transform(message, true), false) != message) ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace Kelvox::Cipher::Testing
