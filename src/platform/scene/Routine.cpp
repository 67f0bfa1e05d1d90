/*
 * Connects co_await in a routine to the scheduler: a suspending routine leaves its wait in its
 * promise, where the frame check finds it. Nested routines hand control to each other directly,
 * without a scheduler pass.
 */
#include "platform/scene/Routine.h"

#include "platform/core/AsyncOperation.h"
#include "platform/scene/RoutineScheduler.h"

namespace Kelvox::Platform {

bool RoutineWaitAwaiter::await_ready() const {
  return wait_.kind == RoutineWait::Kind::Operation && (!wait_.operation || wait_.operation->IsDone());
}

void RoutineWaitAwaiter::await_suspend(Routine::Handle routine) {
  RoutinePromise& promise = routine.promise();
  RoutineWait wait = std::move(wait_);
  if (const RoutineScheduler* scheduler = promise.scheduler) {
    wait.frame = scheduler->FrameCount();
    // Up to here until holds a length; adding the clock makes it a deadline. A 2 s wait begun at
    // 10 s ends at 12.
    if (wait.kind == RoutineWait::Kind::Realtime) wait.until += scheduler->Realtime();
    if (wait.kind == RoutineWait::Kind::GameTime) wait.until += scheduler->GameTime();
  }
  promise.wait = std::move(wait);
}

std::coroutine_handle<> NestedRoutineAwaiter::await_suspend(Routine::Handle outer) noexcept {
  outer_ = outer;
  RoutinePromise& inner = inner_.handle_.promise();
  inner.scheduler = outer.promise().scheduler;
  inner.outer = outer;
  outer.promise().inner = inner_.handle_;
  outer.promise().wait = RoutineWait{.kind = RoutineWait::Kind::Nested};
  return inner_.handle_;
}

void NestedRoutineAwaiter::await_resume() {
  // Unlinked first, so the scheduler stops taking the finished inner routine for the one to
  // resume.
  if (outer_) outer_.promise().inner = {};
  if (inner_.handle_ && inner_.handle_.promise().error) std::rethrow_exception(inner_.handle_.promise().error);
}

std::coroutine_handle<> RoutineFinalAwaiter::await_suspend(Routine::Handle routine) noexcept {
  // The noop handle returns control to whoever called resume().
  if (const Routine::Handle outer = routine.promise().outer) return outer;
  return std::noop_coroutine();
}

}  // namespace Kelvox::Platform
