#pragma once
// A FIFO that any number of threads may fill and drain. Hand-offs between the network task and the main thread
// go through it.

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace Kelvox::Platform {

template <class T>
class ConcurrentQueue {
 public:
  void Enqueue(T item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
  }

  bool TryDequeue(T& out) {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return false;
    out = std::move(items_.front());
    items_.pop_front();
    return true;
  }

  std::optional<T> TryDequeue() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    std::optional<T> out(std::move(items_.front()));
    items_.pop_front();
    return out;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
  }

  size_t Size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<T> items_;
};

}  // namespace Kelvox::Platform
