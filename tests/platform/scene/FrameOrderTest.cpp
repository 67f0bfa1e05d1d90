/*
 * Pins down the order in which one runtime step delivers work to components, the UI and routines.
 * The tests attach probes that share one journal, trigger something, step a counted number of
 * frames and compare the text trace. Hooks such as Awake run while a component is being added, so
 * a test that looks at a later frame clears the journal first. Destroying an object takes effect
 * at the end of a frame, which is why its last entries close the trace.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/app/Application.h"
#include "platform/core/AsyncOperation.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Mouse.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiDocument.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiInputModule.h"
#include "platform/scene/Probe.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

class FrameOrderTest : public RuntimeFixture {
 protected:
  FrameOrderTest() { Start(); }
  SceneObject& Object(const char* name) { return Get<SceneManager>().CreateObject(name); }
};

Routine NoteEachFrame(Probe& probe) {
  // The loop has no exit, so the routine lives until its owner stops it or is destroyed. The
  // number counts resumptions: 1 is noted inside StartRoutine, 2 in the next frame.
  for (int step = 1;; ++step) {
    probe.Note("routine" + std::to_string(step));
    co_await NextFrame{};
  }
}

TEST_F(FrameOrderTest, EachFrameRunsItsStepsInOrderWithDestroysLast) {
  auto& a = Object("A").AddComponent<Probe>(journal_, "a");
  auto& b = Object("B").AddComponent<Probe>(journal_, "b");
  a.onStart = [](Probe& self) { self.StartRoutine(NoteEachFrame(self)); };
  // Holds a Ref because this action runs again in the second frame, when a's object is gone and
  // Get() gives null.
  b.onLateUpdate = [target = Ref<SceneObject>(a.Object())](Probe&) {
    if (SceneObject* alive = target.Get()) alive->Destroy();
  };
  // Completed before the frame starts, yet its action waits for the next step, as the check before
  // the clear shows.
  auto operation = std::make_shared<AsyncOperation>(runtime_->Completions());
  Subscription completion = operation->OnCompleted([&] { journal_.push_back("completion"); });
  operation->Complete();
  Get<Application>().SetFocused(false);
  EXPECT_EQ(journal_, (Journal{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
  journal_.clear();

  Frames(1);
  // routine1 sits between a.Start and b.Start because it runs inside a's Start. The destroy asked
  // for in b.LateUpdate comes after the late updates.
  EXPECT_EQ(journal_, (Journal{"completion", "a.Blur", "b.Blur", "a.Start", "a.routine1", "b.Start", "a.Update",
                               "b.Update", "a.LateUpdate", "b.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
  journal_.clear();
  Frames(1);
  // No a.routine2: the routine ended with its object.
  EXPECT_EQ(journal_, (Journal{"b.Update", "b.LateUpdate"}));
}

TEST_F(FrameOrderTest, UiInputComesBeforeUpdatesAndTheUiUpdateAfterLateUpdate) {
  auto& document = Object("Canvas").AddComponent<UiDocument>();
  document.Root().SetPicking(PickingMode::Ignore);
  Button& button = document.Root().Add<Button>("OK");
  button.SetLayout({100, 100, 200, 50});
  const Subscription click = button.OnClick([&] { journal_.push_back("click"); });
  SceneObject& events = Object("events");
  events.AddComponent<UiEventSystem>();
  events.AddComponent<UiInputModule>();
  auto& a = Object("A").AddComponent<Probe>(journal_, "a");
  ScheduledItem scheduled;
  a.onUpdate = [&](Probe&) {
    // Frame 1 takes the press and frame 2 the release. An item scheduled in frame 2's Update still
    // runs in that frame, after LateUpdate and before the destroy.
    if (Get<FrameTime>().FrameCount() == 2) scheduled = button.Schedule([&] { journal_.push_back("scheduled"); });
  };
  a.onLateUpdate = [&](Probe& self) {
    if (Get<FrameTime>().FrameCount() == 2) self.Object().Destroy();
  };
  Mouse& mouse = *Get<InputSystem>().CurrentMouse();
  // Mouse y runs opposite to panel y: 720 - 120 = 600 lands at panel y 120, inside the button's
  // 100 to 150.
  mouse.MoveTo({150, 720 - 120});
  mouse.SetButton(MouseButton::Left, true);
  Frames(1);
  mouse.SetButton(MouseButton::Left, false);
  journal_.clear();
  Frames(1);
  EXPECT_EQ(journal_, (Journal{"click", "a.Update", "a.LateUpdate", "scheduled", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(FrameOrderTest, RoutinesResumeAfterEveryUpdateInStartOrder) {
  auto& a = Object("A").AddComponent<Probe>(journal_, "a");
  auto& b = Object("B").AddComponent<Probe>(journal_, "b");
  // b starts first although a was created first, so the trace tells start order from creation
  // order. Step 1 runs here, step 2 in the first frame and step 3 in the compared one.
  b.StartRoutine(NoteEachFrame(b));
  a.StartRoutine(NoteEachFrame(a));
  Frames(1);
  journal_.clear();
  Frames(1);
  EXPECT_EQ(journal_, (Journal{"a.Update", "b.Update", "b.routine3", "a.routine3", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(FrameOrderTest, AThrowingComponentIsLoggedAndTheOthersRun) {
  Object("A").AddComponent<Probe>(journal_, "a");
  auto& b = Object("B").AddComponent<Probe>(journal_, "b");
  Object("C").AddComponent<Probe>(journal_, "c");
  // The probe notes a hook before running its action, and a throw switches nothing off: b still
  // gets LateUpdate in both frames.
  b.onUpdate = [](Probe&) { throw std::runtime_error("broken update"); };
  b.onStart = [](Probe&) { throw std::runtime_error("broken start"); };
  Frames(2);
  EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "c.Update"), 2);
  EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "b.LateUpdate"), 2);
  EXPECT_TRUE(log_.Contains("Probe.Update failed: broken update"));
  EXPECT_TRUE(log_.Contains("Probe.Start failed: broken start"));
}

TEST_F(FrameOrderTest, DestroyRunsDisableAndDestroyChildrenFirst) {
  SceneObject& parent = Object("P");
  SceneObject& child = Get<SceneManager>().ActiveScene().CreateObject("C", &parent);
  parent.AddComponent<Probe>(journal_, "p");
  child.AddComponent<Probe>(journal_, "c");
  Frames(1);
  journal_.clear();
  parent.Destroy();
  Frames(1);
  // Takes just the last four entries, so hooks that run earlier in the frame don't matter.
  const Journal tail(journal_.end() - 4, journal_.end());
  EXPECT_EQ(tail, (Journal{"c.OnDisable", "c.OnDestroy", "p.OnDisable", "p.OnDestroy"}));
}

TEST_F(FrameOrderTest, PauseAndFocusReachComponentsInTheNextFrame) {
  Object("A").AddComponent<Probe>(journal_, "a");
  Frames(1);
  journal_.clear();
  Get<Application>().SetPaused(true);
  // Losing and regaining focus between two frames cancels out, so neither Blur nor Focus is
  // delivered.
  Get<Application>().SetFocused(false);
  Get<Application>().SetFocused(true);
  EXPECT_TRUE(journal_.empty());
  Frames(1);
  EXPECT_EQ(journal_, (Journal{"a.Pause", "a.Update", "a.LateUpdate"}));
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
