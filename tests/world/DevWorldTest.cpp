/*
 * Boots the runtime on the development content on disk and checks that the first map is playable:
 * start position, heights, walkable ground, bridge, protected area and practice dummy. The fixture
 * does the loading, and the test then queries the one map it found. The expected numbers come from
 * the content files, so editing the map can break this test without any code change.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"
#include "support/TestPaths.h"
#include "world/MapScene.h"
#include "world/PracticeTarget.h"
#include "world/WorldMap.h"
#include "world/WorldWalker.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::Vec3;

// The development map as the offline mode opens it: content/dev's core folder as the built-in resources and its
// world folder's scene description in the build list.
class DevWorldTest : public Platform::Testing::RuntimeFixture {
 protected:
  // Order matters here: the resources folder is set before Start, and the scene builder and build
  // scene are registered before Boot, which opens the scene. The map is looked up after one frame
  // has run. If the scene file cannot be read, the JSON parser throws on the empty stream and the
  // test fails during setup.
  DevWorldTest() {
    Platform::RuntimeOptions options = Options();
    options.resourcesFolder = Kelvox::Testing::SourceDir() / "content/dev/core";
    Start(std::move(options));
    auto& scenes = Get<Platform::SceneManager>();
    MapScene::Register(scenes);
    std::ifstream file(Kelvox::Testing::SourceDir() / "content/dev/world/Scenes/kelvox_map_a1.scene.json");
    scenes.AddBuildScene("Scenes/kelvox_map_a1", std::string(MapScene::BuilderName), nlohmann::json::parse(file));
    runtime_->Boot();
    Frames(1);
    map_ = scenes.FindFirst<WorldMap>();
  }
  WorldMap* map_ = nullptr;
};

TEST_F(DevWorldTest, TheFirstMapHoldsTheServersStartWithItsRiverBridgeAndDummy) {
  ASSERT_NE(map_, nullptr);
  auto* walker = Get<Platform::SceneManager>().FindFirst<WorldWalker>();
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(map_->ToServer(walker->Spawn()), (Platform::Vec2Int{12800, 25600}));
  EXPECT_EQ(map_->ToWorld({12800, 25600}), (Vec3{64, 0, 64}));
  EXPECT_TRUE(map_->HasServerMask());

  // Starts at -1 so that a call returning true without writing the height cannot pass the check
  // for 0.
  float height = -1;
  ASSERT_TRUE(map_->TryGetHeight({64, 0, 64}, height));
  EXPECT_FLOAT_EQ(height, 0);
  ASSERT_TRUE(map_->TryGetHeight({64, 0, 250}, height));
  EXPECT_GT(height, 3) << "the northern sector rises to a hill";
  struct Case {
    Vec3 point;
    bool walkable;
    const char* what;
  };
  // The river and bridge cases share z = 102 and differ only in x, so they show that the deck, not
  // the row, makes the ground walkable. The map is longer in z than in x: 130 is already outside
  // in x, while z = 250 still has a height.
  for (const Case& c : {Case{{64, 0, 64}, true, "the start"}, Case{{70, 0, 64}, true, "a second's walk east"},
                        Case{{82, 0, 70}, true, "a second's run"}, Case{{64, 0, 130}, true, "north past the river"},
                        Case{{50, 0, 102}, false, "the river"}, Case{{64, 0, 102}, true, "the bridge over it"},
                        Case{{0.5f, 0, 64}, false, "the western edge"}, Case{{64, 0, 255.5f}, false, "the northern edge"},
                        Case{{130, 0, 64}, false, "beyond the map"}}) {
    EXPECT_EQ(map_->CanWalk(c.point), c.walkable) << c.what;
  }
  ASSERT_NE(map_->Decks(), nullptr);
  EXPECT_EQ(map_->Decks()->DeckCount(), 1u);
  ASSERT_TRUE(map_->TryGetBridgeHeight({64, 0, 102}, height));
  EXPECT_NEAR(height, 0.4f, 1e-5);
  EXPECT_TRUE(map_->IsCombatProtected({64, 0, 64}));
  EXPECT_FALSE(map_->IsCombatProtected({85, 0, 64}));

  auto* dummy = Get<Platform::SceneManager>().FindFirst<PracticeTarget>();
  ASSERT_NE(dummy, nullptr);
  ASSERT_NE(dummy->Hitbox(), nullptr);
  // The dummy stands 2100 server units from the start along x (14900 - 12800), at the same y.
  EXPECT_EQ(map_->ToServer(dummy->Object().Position()), (Platform::Vec2Int{14900, 25600}));
}

}  // namespace
}  // namespace Kelvox::World::Testing
