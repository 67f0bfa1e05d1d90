#pragma once
// The handle every registration returns: move-only, and unhooks its handler when reset or destroyed.
// Subscriptions keeps many, so a panel can drop all of its hooks at once.

#include <functional>
#include <utility>
#include <vector>

namespace Kelvox::Platform {

class Subscription {
 public:
  Subscription() = default;
  // `unhook` runs once, when the handle is reset or destroyed. Sources pass a function that tolerates their own
  // death (it holds a weak reference), which is what makes a handle outliving its source inert.
  explicit Subscription(std::function<void()> unhook) : unhook_(std::move(unhook)) {}
  ~Subscription() { Reset(); }

  Subscription(Subscription&& other) noexcept : unhook_(std::exchange(other.unhook_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      unhook_ = std::exchange(other.unhook_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void Reset() {
    // Cleared before the call, so an unhook that destroys this handle's owner cannot run it twice.
    if (auto unhook = std::exchange(unhook_, nullptr)) unhook();
  }
  // True while the handle still holds a hook.
  explicit operator bool() const { return static_cast<bool>(unhook_); }

 private:
  std::function<void()> unhook_;
};

class Subscriptions {
 public:
  Subscriptions() = default;
  ~Subscriptions() { Clear(); }
  Subscriptions(Subscriptions&&) noexcept = default;
  Subscriptions& operator=(Subscriptions&& other) noexcept {
    if (this != &other) {
      Clear();
      handles_ = std::move(other.handles_);
    }
    return *this;
  }
  Subscriptions(const Subscriptions&) = delete;
  Subscriptions& operator=(const Subscriptions&) = delete;

  void Add(Subscription handle) { handles_.push_back(std::move(handle)); }
  Subscriptions& operator+=(Subscription handle) {
    Add(std::move(handle));
    return *this;
  }
  // Unhooks in reverse order of registration. A handler may add to this set while it is being cleared: the
  // loop runs until nothing is left.
  void Clear() {
    while (!handles_.empty()) {
      Subscription last = std::move(handles_.back());
      handles_.pop_back();
      last.Reset();
    }
  }
  size_t Size() const { return handles_.size(); }
  bool Empty() const { return handles_.empty(); }

 private:
  std::vector<Subscription> handles_;
};

}  // namespace Kelvox::Platform
