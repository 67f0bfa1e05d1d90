/*
 * Checks how scenes are registered, booted, loaded and swapped. A builder turns JSON data into
 * objects with probes, so the journal shows which scene's components woke, updated or were
 * destroyed. LoadSceneAsync returns an operation at once, and the swap happens while frames are
 * stepped. A failed load leaves the active scene as it was.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/AsyncOperation.h"
#include "platform/core/Error.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Probe.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

// Builds one object per name in data["objects"], each with a probe of that name; data["fail"] throws.
class SceneLoadTest : public RuntimeFixture {
 protected:
  SceneLoadTest() {
    Start();
    scenes_ = &Get<SceneManager>();
    scenes_->RegisterBuilder("probes", [this](Scene& scene, const nlohmann::json& data) {
      for (const auto& name : data.value("objects", nlohmann::json::array())) {
        scene.CreateObject(name.get<std::string>()).AddComponent<Probe>(journal_, name.get<std::string>());
      }
      // Thrown after the objects were created, so a failing load has a partly built scene to
      // discard.
      if (data.value("fail", false)) throw std::runtime_error("bad scene data");
    });
    // Registration order gives the build index, and Boot loads index 0.
    scenes_->AddBuildScene("Scenes/Boot.scene", "probes", {{"objects", {"boot"}}});
    scenes_->AddBuildScene("Scenes/Maps/Kelvox_Map_A1.scene", "probes", {{"objects", {"map"}}});
    scenes_->AddBuildScene("Scenes/Broken.scene", "probes", {{"objects", {"broken"}}, {"fail", true}});
    runtime_->Boot();
  }
  size_t Count(const std::string& entry) const {
    return static_cast<size_t>(std::count(journal_.begin(), journal_.end(), entry));
  }
  SceneManager* scenes_ = nullptr;
};

TEST_F(SceneLoadTest, BootBuildsTheFirstBuildSceneAfterTheRunOnLoadHooks) {
  EXPECT_EQ(scenes_->ActiveScene().Name(), "Boot");
  EXPECT_EQ(scenes_->ActiveScene().BuildIndex(), 0);
  // Boot alone wakes and enables components; Start and Update wait for a frame.
  EXPECT_EQ(journal_, (Journal{"boot.Awake", "boot.OnEnable"}));
  EXPECT_EQ(scenes_->BuildSceneCount(), 3);
  EXPECT_EQ(scenes_->BuildScenePath(1), "Scenes/Maps/Kelvox_Map_A1.scene");
  // Three scenes are registered, so 3 is the first index out of range.
  EXPECT_THROW(scenes_->BuildScenePath(3), Error);
}

TEST_F(SceneLoadTest, LoadsByFileStemIgnoringCaseAfterOneFrame) {
  // Matches the file name without folder and extension, in any case: this finds
  // Scenes/Maps/Kelvox_Map_A1.scene.
  auto load = scenes_->LoadSceneAsync("KELVOX_MAP_A1");
  EXPECT_FALSE(load->IsDone());
  EXPECT_EQ(scenes_->ActiveScene().Name(), "Boot");
  Frames(1);
  EXPECT_TRUE(load->IsDone());
  EXPECT_FALSE(load->Failed());
  EXPECT_EQ(scenes_->ActiveScene().Name(), "Kelvox_Map_A1");
  EXPECT_EQ(Count("boot.OnDestroy"), 1u);
  EXPECT_EQ(Count("map.Awake"), 1u);
  // One update after one frame: the swap comes before the updates of its frame.
  EXPECT_EQ(Count("map.Update"), 1u);
}

TEST_F(SceneLoadTest, KeptObjectsSurviveAndTheRestIsDestroyed) {
  SceneObject& kept = scenes_->CreateObject("carrier");
  kept.AddComponent<Probe>(journal_, "carrier");
  kept.KeepAcrossLoads();
  const Ref<SceneObject> keptRef(kept);
  const Ref<SceneObject> bootRef(scenes_->ActiveScene().FindRoot("boot"));
  scenes_->LoadSceneAsync(1);
  Frames(1);
  EXPECT_TRUE(keptRef);
  EXPECT_FALSE(bootRef);
  EXPECT_EQ(Count("carrier.OnDestroy"), 0u);
  EXPECT_EQ(Count("carrier.Update"), 1u);
  // Both probes exist, but the active scene is searched before the kept objects. Once map is gone,
  // the search reaches carrier.
  EXPECT_EQ(scenes_->FindFirst<Probe>()->Name(), "map");
  scenes_->ActiveScene().FindRoot("map")->Destroy();
  Frames(1);
  EXPECT_EQ(scenes_->FindFirst<Probe>()->Name(), "carrier");
}

TEST_F(SceneLoadTest, AnUnknownSceneFailsAtOnceAndKeepsTheCurrentOne) {
  auto load = scenes_->LoadSceneAsync("nowhere");
  // An unknown name or index fails before any frame runs, so no swap is ever queued.
  EXPECT_TRUE(load->Failed());
  EXPECT_TRUE(log_.Contains("Scene 'nowhere' is neither in a mounted pack nor in the build."));
  auto byIndex = scenes_->LoadSceneAsync(7);
  EXPECT_TRUE(byIndex->Failed());
  Frames(2);
  EXPECT_EQ(scenes_->ActiveScene().Name(), "Boot");
  EXPECT_FALSE(scenes_->HasScene("nowhere"));
  EXPECT_TRUE(scenes_->HasScene("scenes/boot.scene"));
}

TEST_F(SceneLoadTest, AThrowingBuilderLeavesTheOldSceneActiveAndFailsTheLoad) {
  auto load = scenes_->LoadSceneAsync("Broken");
  Frames(1);
  EXPECT_TRUE(load->Failed());
  EXPECT_EQ(scenes_->ActiveScene().Name(), "Boot");
  EXPECT_EQ(Count("boot.OnDestroy"), 0u);
  // The component had been added before the builder threw, so Awake is held back until a build
  // succeeds.
  EXPECT_EQ(Count("broken.Awake"), 0u);
  EXPECT_TRUE(log_.Contains("bad scene data"));
  Frames(1);
  // The old scene was updated in both frames, including the one whose load failed.
  EXPECT_EQ(Count("boot.Update"), 2u);
}

// Two requests made together take two frames; the later one doesn't replace the earlier.
TEST_F(SceneLoadTest, LoadsSwapInRequestOrderOnePerFrame) {
  auto first = scenes_->LoadSceneAsync(1);
  auto second = scenes_->LoadSceneAsync(0);
  Frames(1);
  EXPECT_EQ(scenes_->ActiveScene().BuildIndex(), 1);
  EXPECT_FALSE(second->IsDone());
  Frames(1);
  EXPECT_EQ(scenes_->ActiveScene().BuildIndex(), 0);
  EXPECT_TRUE(first->IsDone() && second->IsDone());
}

TEST_F(SceneLoadTest, LoadFramesDelayTheSwapAndCompletionActionsRunAfterIt) {
  // With three load frames the scene is still the old one after two, with some progress shown, and
  // is swapped in the third.
  scenes_->SetLoadFrames(3);
  auto load = scenes_->LoadSceneAsync(1);
  std::string sceneSeenByAction;
  // Reads the active scene when the action runs, which proves that the swap came first.
  Subscription action = load->OnCompleted([&] { sceneSeenByAction = scenes_->ActiveScene().Name(); });
  Frames(2);
  EXPECT_EQ(scenes_->ActiveScene().BuildIndex(), 0);
  EXPECT_GT(load->Progress(), 0.0f);
  Frames(1);
  EXPECT_EQ(scenes_->ActiveScene().BuildIndex(), 1);
  EXPECT_EQ(sceneSeenByAction, "Kelvox_Map_A1");
  EXPECT_THROW(scenes_->SetLoadFrames(0), Error);
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
