/*
 * Covers the runtime as a whole: its single instance, booting, its clocks and its run loops. Tests
 * start it themselves, since some check the state before it exists or after it is gone. Stepping
 * by hand moves the manual clock, so times can be compared exactly.
 */
#include <gtest/gtest.h>

#include "platform/app/Application.h"
#include "platform/core/Error.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Probe.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

using RuntimeTest = RuntimeFixture;

TEST_F(RuntimeTest, OneRuntimeAtATimeReachableAsCurrent) {
  EXPECT_FALSE(Runtime::Exists());
  EXPECT_THROW(Runtime::Current(), Error);
  Runtime& runtime = Start();
  EXPECT_EQ(&Runtime::Current(), &runtime);
  // A second runtime is refused while the first lives; below, an empty data folder is refused as
  // well.
  EXPECT_THROW(Runtime{Options()}, Error);
  EXPECT_THROW(runtime.Get<int>(), Error);
  runtime_.reset();
  EXPECT_FALSE(Runtime::Exists());
  RuntimeOptions noFolder = Options();
  noFolder.dataFolder.clear();
  EXPECT_THROW(Runtime{noFolder}, Error);
}

TEST_F(RuntimeTest, RunOnLoadHooksRunBeforeTheFirstSceneAndCanKeepObjects) {
  Start();
  Journal& journal = journal_;
  auto& scenes = Get<SceneManager>();
  scenes.RegisterBuilder("empty", [&](Scene&, const nlohmann::json&) { journal.push_back("scene built"); });
  scenes.AddBuildScene("Boot.scene", "empty");
  // The hook runs inside Boot, before the first scene is built, and its object is marked to
  // outlast scene loads.
  runtime_->AddBeforeFirstScene([&] {
    journal.push_back("hook");
    SceneObject& patcher = scenes.CreateObject("patcher");
    patcher.KeepAcrossLoads();
    patcher.AddComponent<Probe>(journal, "patcher");
  });
  runtime_->Boot();
  EXPECT_EQ(journal, (Journal{"hook", "patcher.Awake", "patcher.OnEnable", "scene built"}));
  EXPECT_THROW(runtime_->Boot(), Error);
  Frames(1);
  EXPECT_EQ(journal.back(), "patcher.LateUpdate");
}

TEST_F(RuntimeTest, StepAdvancesTheManualClockAndTheFrameClocks) {
  Start();
  auto& time = Get<FrameTime>();
  const auto before = clock_.Now();
  time.SetTimeScale(0.5f);
  // Four steps of 0.25 s make 1 s unscaled and, at scale 0.5, 0.5 s of game time with a delta of
  // 0.125. These values are exact in binary.
  Frames(4, 0.25);
  EXPECT_EQ(clock_.Now() - before, std::chrono::seconds(1));
  EXPECT_DOUBLE_EQ(time.UnscaledTime(), 1.0);
  EXPECT_DOUBLE_EQ(time.Time(), 0.5);
  EXPECT_DOUBLE_EQ(time.DeltaTime(), 0.125);
  EXPECT_DOUBLE_EQ(time.Realtime(), 1.0);
  EXPECT_EQ(time.FrameCount(), 4);
  EXPECT_THROW(time.SetTimeScale(-1), Error);
}

// Quits the application in its third Update.
class Quitter : public Component {
 public:
  int updates = 0;

 protected:
  void Update() override {
    if (++updates == 3) Runtime::Current().Get<Application>().Quit();
  }
};

TEST_F(RuntimeTest, RunUntilQuitEndsAfterTheFrameThatQuit) {
  Start();
  auto& quitter = Get<SceneManager>().CreateObject("quitter").AddComponent<Quitter>();
  // A high target rate leaves about a millisecond per frame, which keeps the test short.
  Get<Application>().SetTargetFrameRate(1000);
  EXPECT_EQ(runtime_->RunUntilQuit(), 0);
  // Quit lets the current frame finish and starts no other, so both counts stop at 3.
  EXPECT_EQ(quitter.updates, 3);
  EXPECT_EQ(Get<FrameTime>().FrameCount(), 3);
}

TEST_F(RuntimeTest, RunUntilStopsWhenTheConditionHoldsOrTheWallLimitPasses) {
  Start();
  EXPECT_TRUE(runtime_->RunUntil([&] { return Get<FrameTime>().FrameCount() == 5; }, std::chrono::seconds(10)));
  // The condition can't hold, so the zero limit must end the loop and give false.
  EXPECT_FALSE(runtime_->RunUntil([] { return false; }, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
