#pragma once
// Runs the routines of every component: starts them (first step at once), resumes the due ones once per frame
// in start order, and stops them by id, by owner, or all at once. Internal to the runtime; components reach it
// through StartRoutine and StopRoutine.

#include <memory>
#include <vector>

#include "platform/scene/Routine.h"

namespace Kelvox::Platform {

class Component;
class FrameTime;

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const FrameTime& time) : time_(&time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the first step now. Returns 0 (and runs nothing) for an empty routine.
  RoutineId Start(Component& owner, Routine routine);
  void Stop(RoutineId id);
  void StopAll(const Component& owner);
  void StopEverything();
  // Frame step 5, after Update: resumes every routine whose wait is over.
  void Tick();

  bool IsRunning(RoutineId id) const;
  size_t Count() const;

  // Read by the awaiters when a routine suspends.
  int64_t FrameCount() const;
  double Realtime() const;
  double GameTime() const;

 private:
  struct Entry {
    RoutineId id = 0;
    Component* owner = nullptr;
    Routine::Handle handle{};
    bool resuming = false;
    bool stopRequested = false;
  };
  bool Due(const RoutineWait& wait) const;
  void Resume(Entry& entry, Routine::Handle leaf);
  void Finish(Entry& entry);
  void RequestStop(Entry& entry);
  void Compact();

  const FrameTime* time_;
  std::vector<std::unique_ptr<Entry>> entries_;
  RoutineId nextId_ = 0;
};

}  // namespace Kelvox::Platform
