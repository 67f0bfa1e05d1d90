/*
 * Checks where a scene load finds its scene when the build list and mounted packs both offer one
 * of that name. The fixture registers a single builder, "marker", which turns the scene's "from"
 * value into the name of a root object. Each test then loads a scene, runs one frame so the load
 * can finish, and reads that name back through Origin().
 */
#include <gtest/gtest.h>

#include "platform/assets/PackFixture.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Platform::Testing {
namespace {

// Scenes record where they came from in a root object's name.
class PackSceneTest : public PackFixture {
 protected:
  PackSceneTest() {
    scenes_ = &Get<SceneManager>();
    scenes_->RegisterBuilder("marker", [](Scene& scene, const nlohmann::json& data) {
      scene.CreateObject(data.at("from").get<std::string>());
    });
    scenes_->AddBuildScene("Boot.scene", "marker", {{"from", "build boot"}});
    scenes_->AddBuildScene("Maps/kelvox_map_a1.scene", "marker", {{"from", "build"}});
    runtime_->Boot();
  }
  std::string Origin() const { return scenes_->ActiveScene().Roots().front()->Name(); }
  std::shared_ptr<AssetPack> MountWorld(const std::string& file, const std::string& from) {
    PackWriter writer;
    // The pack path shares only its file name with the build scene, and differs in case, so the
    // short name has to match both entries.
    writer.AddScene("Assets/World/KELVOX_map_a1.scene", "marker", {{"from", from}});
    return Mount(Write(writer, file))->Pack();
  }
  SceneManager* scenes_ = nullptr;
};

TEST_F(PackSceneTest, AMountedPackSceneComesBeforeTheBuildListLatestMountFirst) {
  scenes_->LoadSceneAsync("kelvox_map_a1");
  Frames(1);
  EXPECT_EQ(Origin(), "build");

  const auto older = MountWorld("older.pack", "older pack");
  const auto newer = MountWorld("newer.pack", "newer pack");
  scenes_->LoadSceneAsync("Kelvox_Map_A1");
  Frames(1);
  EXPECT_EQ(Origin(), "newer pack");
  EXPECT_EQ(scenes_->ActiveScene().Path(), "Assets/World/KELVOX_map_a1.scene");

  // With the newest pack gone the older one answers again, this time to its full path in lower
  // case.
  newer->Unload(true);
  scenes_->LoadSceneAsync("assets/world/kelvox_map_a1.scene");
  Frames(1);
  EXPECT_EQ(Origin(), "older pack");
}

TEST_F(PackSceneTest, APackSceneWithoutABuilderFallsThroughWithAWarning) {
  PackWriter writer;
  // AddJson stores a scene entry that has no builder name, so the load has to warn and go on to
  // the build list.
  writer.AddJson("Maps/kelvox_map_a1.scene", "scene", {{"from", "no builder"}});
  Mount(Write(writer));
  scenes_->LoadSceneAsync("kelvox_map_a1");
  Frames(1);
  EXPECT_EQ(Origin(), "build");
  EXPECT_TRUE(log_.Contains("names no builder"));
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
