#pragma once
// An event with any number of handlers, called in connection order. Connecting and disconnecting are
// thread-safe; a handler disconnected during Emit (by itself or another handler) is not called later in it,
// and one added during Emit waits for the next. A throwing handler is logged and the others still run.

#include <fmt/format.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Subscription.h"

namespace Kelvox::Platform {

template <class... A>
class Signal {
 public:
  Signal() = default;
  ~Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  [[nodiscard]] Subscription Connect(std::function<void(A...)> handler) {
    auto slot = std::make_shared<Slot>(std::move(handler));
    {
      std::lock_guard lock(state_->mutex);
      state_->slots.push_back(slot);
    }
    std::weak_ptr<State> weakState = state_;
    std::weak_ptr<Slot> weakSlot = slot;
    return Subscription([weakState, weakSlot] { Disconnect(weakState, weakSlot); });
  }

  // Arguments are passed to every handler as lvalues, so handlers must not move from them.
  void Emit(A... args) {
    std::vector<std::shared_ptr<Slot>> snapshot;
    {
      std::lock_guard lock(state_->mutex);
      snapshot = state_->slots;
    }
    for (const auto& slot : snapshot) {
      if (!slot->connected.load()) continue;
      try {
        slot->handler(args...);
      } catch (const std::exception& error) {
        Log::Error(fmt::format("A signal handler failed: {}", error.what()));
      }
    }
  }

  size_t HandlerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->slots.size();
  }

 private:
  struct Slot {
    explicit Slot(std::function<void(A...)> h) : handler(std::move(h)) {}
    std::function<void(A...)> handler;
    std::atomic<bool> connected{true};
  };
  struct State {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Slot>> slots;
  };

  static void Disconnect(const std::weak_ptr<State>& weakState, const std::weak_ptr<Slot>& weakSlot) {
    const auto slot = weakSlot.lock();
    if (!slot) return;
    slot->connected.store(false);
    const auto state = weakState.lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    std::erase(state->slots, slot);
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace Kelvox::Platform
