#pragma once
// The patch server's task queue: every accepted connection is served at once on a thread of its own, up to a cap
// of connections in service; the pool has a thread for each of them, so a connection never waits behind slow
// ones. A connection past the cap goes to a few refusal threads, where its TLS opening is refused at the
// client's first message (the library hands over no socket to close sooner).

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Kelvox::PatchServer {

class ConnectionPool final : public httplib::TaskQueue {
 public:
  // `inService` counts the connections being served (refused ones not included); it outlives the pool.
  ConnectionPool(size_t cap, size_t refusalThreads, std::atomic<size_t>& inService);
  ~ConnectionPool() override;
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  void enqueue(std::function<void()> connection) override;
  // Serves what was accepted, then joins every thread.
  void shutdown() override;

  // True on a thread that is refusing a connection past the cap (read by the TLS opening's first callback).
  static bool Refusing();

 private:
  struct Lane {
    std::deque<std::function<void()>> waiting;
    std::vector<std::thread> threads;
  };

  void Work(Lane& lane, bool refusing);

  const size_t cap_;
  std::atomic<size_t>& inService_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool shuttingDown_ = false;
  Lane serving_;
  Lane refusing_;
};

}  // namespace Kelvox::PatchServer
