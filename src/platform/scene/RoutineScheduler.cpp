/*
 * Holds the running routines in start order and moves each forward by resuming the innermost
 * routine of its chain. Start runs the first step at once; after that Tick asks Due whether the
 * stored wait is over. Stopping destroys the coroutine frame, or only marks the entry while its
 * own step is running. Emptied entries stay in the list until Compact erases them.
 */
#include "platform/scene/RoutineScheduler.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/AsyncOperation.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/FrameTime.h"

namespace Kelvox::Platform {

namespace {

// Frame clocks add up steps in doubles; a wait of exactly the summed steps must end in that frame.
constexpr double kTimeTolerance = 1e-6;

// When A awaits B and B awaits C, this gives C, the only one of the three whose wait can be
// checked and resumed.
Routine::Handle Leaf(Routine::Handle routine) {
  while (routine.promise().inner) routine = routine.promise().inner;
  return routine;
}

}  // namespace

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

int64_t RoutineScheduler::FrameCount() const { return time_->FrameCount(); }
double RoutineScheduler::Realtime() const { return time_->Realtime(); }
double RoutineScheduler::GameTime() const { return time_->Time(); }

RoutineId RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine.Valid()) return 0;
  auto entry = std::make_unique<Entry>();
  entry->id = ++nextId_;
  entry->owner = &owner;
  entry->handle = routine.Release();
  entry->handle.promise().scheduler = this;
  // The step may start further routines and so grow entries_; the entry itself lives on the heap,
  // and this reference stays good.
  Entry& started = *entry;
  entries_.push_back(std::move(entry));
  Resume(started, started.handle);
  return started.id;
}

void RoutineScheduler::Stop(RoutineId id) {
  for (const auto& entry : entries_) {
    if (entry->id == id && entry->handle) RequestStop(*entry);
  }
}

void RoutineScheduler::StopAll(const Component& owner) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = *entries_[i];
    if (entry.owner == &owner && entry.handle) RequestStop(entry);
  }
}

void RoutineScheduler::StopEverything() {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->handle) RequestStop(*entries_[i]);
  }
  Compact();
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
  return std::ranges::any_of(entries_, [id](const auto& e) { return e->id == id && e->handle && !e->stopRequested; });
}

size_t RoutineScheduler::Count() const {
  return static_cast<size_t>(
      std::ranges::count_if(entries_, [](const auto& e) { return e->handle && !e->stopRequested; }));
}

void RoutineScheduler::Tick() {
  // The count is taken before the loop, so routines started during this pass, which have already
  // run their first step, wait for the next one.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    Entry& entry = *entries_[i];
    if (!entry.handle || entry.stopRequested || entry.resuming) continue;
    const Routine::Handle leaf = Leaf(entry.handle);
    bool due = false;
    // A WaitUntil predicate is game code and may throw; that ends its own routine and the others
    // go on.
    try {
      due = Due(leaf.promise().wait);
    } catch (const std::exception& error) {
      Log::Error(fmt::format("A routine of {} failed while waiting: {}", entry.owner->TypeName(), error.what()));
      RequestStop(entry);
      continue;
    }
    if (due) Resume(entry, leaf);
  }
  Compact();
}

bool RoutineScheduler::Due(const RoutineWait& wait) const {
  using Kind = RoutineWait::Kind;
  // An outer routine is resumed by the end of its inner one, not by the clock.
  if (wait.kind == Kind::Nested) return false;
  // A wait begun in frame 7 is due in frame 8 at the earliest, even one of 0 seconds.
  if (FrameCount() <= wait.frame) return false;
  switch (wait.kind) {
    // Ten steps of 0.1 add up to slightly less than 1.0 in doubles; without the tolerance a 1 s
    // wait would take an eleventh.
    case Kind::Realtime: return Realtime() >= wait.until - kTimeTolerance;
    case Kind::GameTime: return GameTime() >= wait.until - kTimeTolerance;
    case Kind::Until: return !wait.predicate || wait.predicate();
    case Kind::Operation: return !wait.operation || wait.operation->IsDone();
    default: return true;
  }
}

void RoutineScheduler::Resume(Entry& entry, Routine::Handle leaf) {
  entry.resuming = true;
  leaf.resume();
  entry.resuming = false;
  // The outermost handle is tested, because a leaf that ends passes control to its outer routine
  // within the same resume.
  if (entry.handle.done() || entry.stopRequested) Finish(entry);
}

void RoutineScheduler::Finish(Entry& entry) {
  // The handle is cleared before the frame is destroyed, so a stop requested by a local's
  // destructor finds nothing left to do.
  const Routine::Handle handle = std::exchange(entry.handle, {});
  if (!handle) return;
  if (handle.done() && handle.promise().error) {
    Log::Error(fmt::format("A routine of {} failed: {}", entry.owner->TypeName(),
                           InnermostMessage(handle.promise().error)));
  }
  // The outer frame owns the awaiter that holds the inner routine, so this destroys the whole
  // chain.
  handle.destroy();
}

void RoutineScheduler::RequestStop(Entry& entry) {
  // Destroying a coroutine that is not suspended is undefined behaviour. A routine that stops
  // itself therefore runs on to its next wait, and Resume then finishes it.
  if (entry.resuming) {
    entry.stopRequested = true;
    return;
  }
  Finish(entry);
}

void RoutineScheduler::Compact() {
  std::erase_if(entries_, [](const auto& e) { return !e->handle && !e->resuming; });
}

}  // namespace Kelvox::Platform
