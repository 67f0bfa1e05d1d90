/*
 * Checks how routines, written as coroutines, start, wait, nest, fail and get stopped. The fixture
 * owns one probe that starts the routines, and the tests step frames by hand to see when each
 * resumes. Routine parameters are often references to a test's locals, so those must outlive the
 * routine. Clean-up is observed through a guard and a signal handler that live in the coroutine's
 * frame and go away with it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/AsyncOperation.h"
#include "platform/core/Signal.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Probe.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

// Sets a flag when the routine frame holding it is destroyed.
struct Guard {
  explicit Guard(bool& destroyed) : destroyed_(&destroyed) {}
  ~Guard() { *destroyed_ = true; }
  // A copy would set the flag when it died, while the original was still alive.
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  bool* destroyed_;
};

class RoutineTest : public RuntimeFixture {
 protected:
  RoutineTest() {
    Start();
    probe_ = &Get<SceneManager>().CreateObject("owner").AddComponent<Probe>(journal_, "owner");
  }
  Probe* probe_ = nullptr;
};

Routine Steps(std::vector<std::string>& out) {
  out.push_back("first");
  co_await NextFrame{};
  out.push_back("second");
  co_await NextFrame{};
  out.push_back("third");
}

TEST_F(RoutineTest, TheFirstStepRunsInsideStartRoutineAndEachWaitLastsAFrame) {
  std::vector<std::string> steps;
  const RoutineId id = probe_->StartRoutine(Steps(steps));
  // An id of 0 means that nothing was started, as on an inactive object.
  EXPECT_NE(id, 0u);
  EXPECT_EQ(steps, (std::vector<std::string>{"first"}));
  Frames(1);
  EXPECT_EQ(steps.size(), 2u);
  // One frame would do; the spare ones show that a finished routine doesn't run again.
  Frames(5);
  EXPECT_EQ(steps.size(), 3u);
  EXPECT_FALSE(Get<RoutineScheduler>().IsRunning(id));
}

Routine WaitFor(bool& done, bool realtime, double seconds) {
  if (realtime) {
    co_await WaitRealtime{seconds};
  } else {
    co_await WaitGameTime{seconds};
  }
  done = true;
}

TEST_F(RoutineTest, RealtimeWaitsIgnoreTheTimeScaleAndGameTimeWaitsFollowIt) {
  bool realtimeDone = false;
  bool gameTimeDone = false;
  // With a scale of 0 game time stands still, while 59.9 + 0.1 seconds complete the realtime wait.
  Get<FrameTime>().SetTimeScale(0);
  probe_->StartRoutine(WaitFor(realtimeDone, true, 60));
  probe_->StartRoutine(WaitFor(gameTimeDone, false, 60));
  Frames(1, 59.9);
  EXPECT_FALSE(realtimeDone);
  Frames(1, 0.1);
  EXPECT_TRUE(realtimeDone);
  EXPECT_FALSE(gameTimeDone);
  Get<FrameTime>().SetTimeScale(2);
  // 60 frames of 0.5 s at scale 2 give the 60 game seconds that are needed.
  Frames(60, 0.5);
  EXPECT_TRUE(gameTimeDone);
}

Routine HoldClickHandler(Signal<>& clicked, int& clicks, bool& guardGone) {
  const Guard guard(guardGone);
  // Declared after the guard, so it is destroyed first: once the flag is set, the handler is
  // already disconnected.
  const Subscription handler = clicked.Connect([&] { ++clicks; });
  // The condition is never true, so this routine ends only by being stopped or destroyed.
  co_await WaitUntil{[] { return false; }};
}

TEST_F(RoutineTest, StoppingMidWaitRunsTheGuardsOfItsLocals) {
  Signal<> clicked;
  int clicks = 0;
  bool guardGone = false;
  const RoutineId id = probe_->StartRoutine(HoldClickHandler(clicked, clicks, guardGone));
  clicked.Emit();
  Frames(2);
  probe_->StopRoutine(id);
  // The second emit isn't counted, because stopping destroyed the subscription at once.
  clicked.Emit();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(guardGone);
}

TEST_F(RoutineTest, DeactivatingOrDestroyingStopsRoutinesButDisablingDoesNot) {
  Signal<> clicked;
  int clicks = 0;
  bool guardGone = false;
  probe_->StartRoutine(HoldClickHandler(clicked, clicks, guardGone));
  probe_->SetEnabled(false);
  Frames(1);
  EXPECT_FALSE(guardGone);
  probe_->Object().SetActive(false);
  EXPECT_TRUE(guardGone);

  // The object is active again but the probe is still disabled; starting a routine works all the
  // same.
  probe_->Object().SetActive(true);
  bool secondGone = false;
  probe_->StartRoutine(HoldClickHandler(clicked, clicks, secondGone));
  probe_->Object().Destroy();
  // Deactivating stopped the first routine at once, whereas Destroy leaves this one alive until
  // the frame runs.
  EXPECT_FALSE(secondGone);
  Frames(1);
  EXPECT_TRUE(secondGone);
  clicked.Emit();
  EXPECT_EQ(clicks, 0);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectRunsNothing) {
  probe_->Object().SetActive(false);
  std::vector<std::string> steps;
  EXPECT_EQ(probe_->StartRoutine(Steps(steps)), 0u);
  EXPECT_TRUE(steps.empty());
  EXPECT_TRUE(log_.Contains("cannot start a routine"));
}

Routine Inner(std::vector<std::string>& out, bool fail) {
  out.push_back("inner start");
  co_await NextFrame{};
  co_await NextFrame{};
  if (fail) throw std::runtime_error("inner failed");
  out.push_back("inner end");
}

Routine Outer(std::vector<std::string>& out, const FrameTime& time, bool fail) {
  out.push_back("outer start");
  try {
    // An exception from the inner routine is rethrown here, so an ordinary try block catches it.
    co_await Inner(out, fail);
  } catch (const std::runtime_error& error) {
    out.push_back(error.what());
  }
  out.push_back("outer resumed in frame " + std::to_string(time.FrameCount()));
}

// The inner routine starts in frame 0, waits through frames 1 and 2 and ends in frame 2. The outer
// one resumes in that same frame, not in frame 3.
TEST_F(RoutineTest, AnAwaitedRoutineRunsToItsEndAndTheOuterResumesInTheSameFrame) {
  std::vector<std::string> out;
  probe_->StartRoutine(Outer(out, Get<FrameTime>(), false));
  EXPECT_EQ(out, (std::vector<std::string>{"outer start", "inner start"}));
  Frames(3);
  EXPECT_EQ(out, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer resumed in frame 2"}));
}

TEST_F(RoutineTest, AnExceptionOfAnAwaitedRoutineComesOutOfTheAwait) {
  std::vector<std::string> out;
  probe_->StartRoutine(Outer(out, Get<FrameTime>(), true));
  Frames(3);
  EXPECT_EQ(out.at(2), "inner failed");
  EXPECT_EQ(out.at(3), "outer resumed in frame 2");
}

TEST_F(RoutineTest, StoppingTheOuterRoutineDestroysTheInnerOne) {
  bool guardGone = false;
  int clicks = 0;
  Signal<> clicked;
  // The lambda takes references as parameters and captures nothing, since captures would live in
  // the closure and not in the coroutine's frame.
  auto outer = [](Signal<>& s, int& c, bool& g) -> Routine { co_await HoldClickHandler(s, c, g); };
  probe_->StopAllRoutines();
  probe_->StartRoutine(outer(clicked, clicks, guardGone));
  probe_->StopAllRoutines();
  EXPECT_TRUE(guardGone);
}

// Taking the pointer by value keeps the operation alive for as long as the routine waits.
Routine AwaitOperation(std::shared_ptr<AsyncOperation> operation, const FrameTime& time, int64_t& resumedIn) {
  co_await operation;
  resumedIn = time.FrameCount();
}

TEST_F(RoutineTest, AnAwaitedOperationResumesTheRoutineInTheFrameAfterItEnds) {
  auto operation = std::make_shared<AsyncOperation>(runtime_->Completions());
  int64_t resumedIn = -1;
  probe_->StartRoutine(AwaitOperation(operation, Get<FrameTime>(), resumedIn));
  Frames(2);
  EXPECT_EQ(resumedIn, -1);
  // Failure ends the wait like success and throws nothing into the routine. Two frames have
  // passed, so it resumes in frame 3.
  operation->Fail("gone");
  Frames(1);
  EXPECT_EQ(resumedIn, 3);

  int64_t immediate = -1;
  // The operation has already ended, so the await doesn't suspend and the result is there without
  // another frame.
  probe_->StartRoutine(AwaitOperation(operation, Get<FrameTime>(), immediate));
  EXPECT_EQ(immediate, 3);
}

Routine ThrowAfterAFrame(bool& guardGone) {
  const Guard guard(guardGone);
  co_await NextFrame{};
  throw std::runtime_error("routine broke");
}

TEST_F(RoutineTest, AThrowingRoutineIsLoggedItsCleanUpRunsAndTheFrameGoesOn) {
  bool guardGone = false;
  probe_->StartRoutine(ThrowAfterAFrame(guardGone));
  Frames(2);
  EXPECT_TRUE(guardGone);
  EXPECT_TRUE(log_.Contains("routine broke"));
  // Two entries: the frame in which the routine threw still reached LateUpdate.
  EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "owner.LateUpdate"), 2);
}

Routine StopSelf(Component& owner, int& steps) {
  ++steps;
  co_await NextFrame{};
  ++steps;
  // Stopping doesn't cut off the running code. The count goes on to 3, and the next wait ends the
  // routine before the fourth increment.
  owner.StopAllRoutines();
  ++steps;
  co_await NextFrame{};
  ++steps;
}

TEST_F(RoutineTest, ARoutineStoppingItselfEndsAtItsNextWait) {
  int steps = 0;
  probe_->StartRoutine(StopSelf(*probe_, steps));
  Frames(3);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(Get<RoutineScheduler>().Count(), 0u);
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
