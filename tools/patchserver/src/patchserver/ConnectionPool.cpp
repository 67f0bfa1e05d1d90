#include "patchserver/ConnectionPool.h"

#include <utility>

namespace Kelvox::PatchServer {

namespace {

thread_local bool refusingHere = false;

}  // namespace

ConnectionPool::ConnectionPool(size_t cap, size_t refusalThreads, std::atomic<size_t>& inService)
    : cap_(cap), inService_(inService) {
  for (size_t i = 0; i < cap; ++i) serving_.threads.emplace_back([this] { Work(serving_, false); });
  for (size_t i = 0; i < refusalThreads; ++i) refusing_.threads.emplace_back([this] { Work(refusing_, true); });
}

ConnectionPool::~ConnectionPool() { shutdown(); }

void ConnectionPool::enqueue(std::function<void()> connection) {
  {
    const std::lock_guard lock(mutex_);
    // Counted here rather than when a thread takes it, so that a burst cannot pass the cap before any starts.
    if (inService_.load() < cap_) {
      inService_.fetch_add(1);
      serving_.waiting.push_back(std::move(connection));
    } else {
      refusing_.waiting.push_back(std::move(connection));
    }
  }
  changed_.notify_all();
}

void ConnectionPool::shutdown() {
  {
    const std::lock_guard lock(mutex_);
    if (shuttingDown_) return;
    shuttingDown_ = true;
  }
  changed_.notify_all();
  for (Lane* lane : {&serving_, &refusing_}) {
    for (std::thread& thread : lane->threads) thread.join();
  }
}

bool ConnectionPool::Refusing() { return refusingHere; }

void ConnectionPool::Work(Lane& lane, bool refusing) {
  refusingHere = refusing;
  for (;;) {
    std::function<void()> connection;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return shuttingDown_ || !lane.waiting.empty(); });
      if (lane.waiting.empty()) return;
      connection = std::move(lane.waiting.front());
      lane.waiting.pop_front();
    }
    // Runs the library's handler, which closes the connection when it returns.
    connection();
    if (!refusing) inService_.fetch_sub(1);
  }
}

}  // namespace Kelvox::PatchServer
