#pragma once
// A file check on a worker thread of its own, watched by a routine on the main thread: the work shares a byte
// counter the routine reads each frame and a stop it heeds between blocks. Destroying the task (the routine ended
// or was stopped) raises the stop and joins the thread, so nobody waits for gigabytes no one needs any more.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "platform/core/Error.h"
#include "platform/core/Task.h"
#include "platform/core/WorkerPool.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Network {

template <class R>
class HashTask {
 public:
  class Shared {
   public:
    int64_t Bytes() const { return bytes_.load(std::memory_order_acquire); }
    void Store(int64_t bytes) { bytes_.store(bytes, std::memory_order_release); }
    // Keeps the larger value, so a counter never runs backwards when a file is checked twice.
    void StoreMax(int64_t bytes) {
      int64_t seen = bytes_.load(std::memory_order_relaxed);
      while (seen < bytes && !bytes_.compare_exchange_weak(seen, bytes, std::memory_order_release)) {
      }
    }
    // Error(Cancelled) once the routine has gone; the work calls it between blocks.
    void ThrowIfStopped() const {
      if (stop_.load(std::memory_order_acquire)) {
        throw Platform::Error(Platform::ErrorKind::Cancelled, "The file check was stopped.");
      }
    }
    void Stop() { stop_.store(true, std::memory_order_release); }

   private:
    std::atomic<int64_t> bytes_{0};
    std::atomic<bool> stop_{false};
  };

  // `work(shared)` runs on the worker and returns the result; what it throws fails the task.
  template <class F>
  explicit HashTask(F work)
      : shared_(std::make_shared<Shared>()),
        pool_(std::make_unique<Platform::WorkerPool>(Platform::Runtime::Current().Completions(), 1)) {
    task_ = pool_->Run([shared = shared_, work = std::move(work)]() mutable -> R { return work(*shared); });
  }
  ~HashTask() { shared_->Stop(); }
  HashTask(const HashTask&) = delete;
  HashTask& operator=(const HashTask&) = delete;

  bool Ended() const { return task_->IsDone(); }
  // Ended without throwing; Result() is then valid.
  bool Succeeded() const { return task_->IsDone() && !task_->Failed(); }
  const R& Result() const { return task_->Result(); }
  std::exception_ptr Exception() const { return task_->Exception(); }
  int64_t Bytes() const { return shared_->Bytes(); }

 private:
  // In this order, so the pool joins its thread before the shared state goes.
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Platform::WorkerPool> pool_;
  std::shared_ptr<Platform::Task<R>> task_;
};

}  // namespace Kelvox::Network
