#pragma once
// A routine: a C++20 coroutine that a component runs across frames. Inside one, co_await NextFrame{},
// WaitRealtime{s} (unaffected by the time scale), WaitGameTime{s}, WaitUntil{predicate}, an AsyncOperation, or
// another Routine (which then runs to its end inside this one). Every wait lasts at least until the next frame.
// Stopping a routine destroys its frame: clean-up belongs in the destructors of its locals, never after a wait.

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace Kelvox::Platform {

class AsyncOperation;
class RoutineScheduler;

// 0 is never a routine.
using RoutineId = uint64_t;

struct NextFrame {};
struct WaitRealtime {
  double seconds = 0;
};
struct WaitGameTime {
  double seconds = 0;
};
struct WaitUntil {
  std::function<bool()> predicate{};
};

class RoutinePromise;

class Routine {
 public:
  using promise_type = RoutinePromise;
  using Handle = std::coroutine_handle<RoutinePromise>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  bool Valid() const { return static_cast<bool>(handle_); }

 private:
  friend class RoutinePromise;
  friend class RoutineScheduler;
  friend class NestedRoutineAwaiter;
  explicit Routine(Handle handle) : handle_(handle) {}
  void Destroy() {
    if (handle_) std::exchange(handle_, {}).destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }

  Handle handle_;
};

// What a suspended routine waits for; the scheduler checks it once per frame.
struct RoutineWait {
  enum class Kind { None, NextFrame, Realtime, GameTime, Until, Operation, Nested };
  Kind kind = Kind::None;
  int64_t frame = 0;
  double until = 0;
  std::function<bool()> predicate{};
  std::shared_ptr<AsyncOperation> operation{};
};

class RoutineWaitAwaiter {
 public:
  explicit RoutineWaitAwaiter(RoutineWait wait) : wait_(std::move(wait)) {}
  bool await_ready() const;
  void await_suspend(Routine::Handle routine);
  void await_resume() const noexcept {}

 private:
  RoutineWait wait_;
};

// Awaiting a routine starts it inside the awaiting one and resumes that one when it ends; its exception, if it
// threw, comes out of the co_await.
class NestedRoutineAwaiter {
 public:
  explicit NestedRoutineAwaiter(Routine&& inner) : inner_(std::move(inner)) {}
  bool await_ready() const noexcept { return !inner_.handle_ || inner_.handle_.done(); }
  std::coroutine_handle<> await_suspend(Routine::Handle outer) noexcept;
  void await_resume();

 private:
  Routine inner_;
  Routine::Handle outer_{};
};

struct RoutineFinalAwaiter {
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(Routine::Handle routine) noexcept;
  void await_resume() const noexcept {}
};

class RoutinePromise {
 public:
  using Wait = RoutineWait;

  Routine get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() const noexcept { return {}; }
  RoutineFinalAwaiter final_suspend() const noexcept { return {}; }
  void return_void() const noexcept {}
  void unhandled_exception() { error = std::current_exception(); }

  RoutineWaitAwaiter await_transform(NextFrame) const { return RoutineWaitAwaiter(Wait{.kind = Wait::Kind::NextFrame}); }
  RoutineWaitAwaiter await_transform(WaitRealtime wait) const {
    return RoutineWaitAwaiter(Wait{.kind = Wait::Kind::Realtime, .until = wait.seconds});
  }
  RoutineWaitAwaiter await_transform(WaitGameTime wait) const {
    return RoutineWaitAwaiter(Wait{.kind = Wait::Kind::GameTime, .until = wait.seconds});
  }
  RoutineWaitAwaiter await_transform(WaitUntil wait) const {
    return RoutineWaitAwaiter(Wait{.kind = Wait::Kind::Until, .predicate = std::move(wait.predicate)});
  }
  template <class Op>
    requires std::derived_from<Op, AsyncOperation>
  RoutineWaitAwaiter await_transform(std::shared_ptr<Op> operation) const {
    return RoutineWaitAwaiter(Wait{.kind = Wait::Kind::Operation, .operation = std::move(operation)});
  }
  NestedRoutineAwaiter await_transform(Routine&& inner) const { return NestedRoutineAwaiter(std::move(inner)); }

  RoutineScheduler* scheduler = nullptr;
  // The routine this one awaits, and the one awaiting this one.
  Routine::Handle inner{};
  Routine::Handle outer{};
  Wait wait{};
  std::exception_ptr error{};
};

}  // namespace Kelvox::Platform
