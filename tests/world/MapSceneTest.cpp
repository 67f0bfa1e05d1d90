/*
 * Loads map scenes from JSON descriptions and checks what the scene builder makes of them: a
 * complete one, one that names missing content, an empty one and ten of the wrong shape. The
 * fixture's constructor fills a content pack and registers the builder; Load then adds a
 * description to the build scenes and loads it, and Root and FindFirst inspect the result. Two
 * kinds of trouble are kept apart: content that is missing or invalid leaves out its part with a
 * warning, while a value of the wrong shape fails the load and leaves the earlier scene standing.
 */
#include "world/MapScene.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/UiDocument.h"
#include "world/MapFixture.h"
#include "world/MapPicker.h"
#include "world/PracticeTarget.h"
#include "world/StrikeFixture.h"
#include "world/WarriorPlayer.h"
#include "world/WorldWalker.h"

namespace Kelvox::World::Testing {
namespace {

// Map scenes built by the scene loader from descriptions over a small content set: a sector mask with a blocked
// column at x = 20, a profile whose model carries the strike rig, a dummy and a UI layout.
class MapSceneTest : public MapFixtureOf<StrikeFixture> {
 protected:
  // Writes the content that Description refers to by name. The names must match in both places, or
  // the load warns and leaves out the part.
  MapSceneTest() {
    AdoptRig({}, "core.pack", [](Platform::PackWriter& w) {
      SectorMask mask;
      // Blocks column x = 20 over z = 0 to 255, so (20.5, 12.5) lies in a blocked cell while
      // (10.5, 12.5) stays free.
      for (int z = 0; z < 256; ++z) mask.Set(20, z, WorldMap::CellBlocked);
      w.AddText("test/mask", mask.bytes);
      w.AddJson("test/model", "template",
                {{"name", "Rig"},
                 {"components", json::array({{{"type", "Animator"}, {"fields", {{"controller", kRig}}}},
                                             {{"type", "WarriorStrike"}}})}});
      // PracticeTarget takes the BoxCollider beside it as its hitbox; the first test compares the
      // two.
      w.AddJson("test/dummy", "template",
                {{"name", "Dummy"},
                 {"components", json::array({{{"type", "MeshRenderer"}},
                                             {{"type", "BoxCollider"}, {"fields", {{"size", {0.6, 1.8, 0.6}}}}},
                                             {{"type", "PracticeTarget"}}})}});
      AddData(w, "test/profile", PlayableWarriorProfile::TypeName,
              {{"visual", "test/model"}, {"skills", WarriorSkillData::ResourceName}, {"walkSpeed", 2}, {"runSpeed", 5}});
      w.AddText("test/layout", R"({"elements": [{"name": "picker", "children": [{"type": "text-field", "name": "filter"},
          {"type": "scroll-view", "name": "list"}]}, {"type": "label", "name": "location"},
          {"type": "button", "name": "toggle"}, {"type": "label", "name": "controls"}]})");
      // Readable JSON with an element type that the layout reader rejects, so the warning is "not
      // valid" rather than "missing".
      w.AddText("test/broken-layout", R"({"elements": [{"type": "window"}]})");
    });
    // Load names the builder by MapScene::BuilderName, so it has to be registered before the first
    // load.
    MapScene::Register(Scenes());
  }

  // A complete, valid description that the other tests damage on purpose. A terrain resolution of
  // 2 needs 2 * 2 = 4 heights, and 0.5 of the size's height of 10 puts the ground at 5, the y that
  // the spawn and the dummy use.
  static json Description() {
    return {{"map",
             {{"origin", {1000, 2000}},
              {"sectorSize", 256},
              {"sectors", {{{"grid", {0, 0}},
                            {"mask", "test/mask"},
                            {"terrain", {{"resolution", 2}, {"size", {256, 10, 256}}, {"heights", {0.5, 0.5, 0.5, 0.5}}}}}}}}},
            {"document", "test/layout"},
            {"player", {{"profile", "test/profile"}, {"spawn", {10, 5, 12}}, {"blade", {{0, 1, 0.5}}},
                        {"camera", {{"fieldOfView", 50}}}}},
            {"dummy", {{"template", "test/dummy"}, {"position", {12, 5, 12}}, {"yaw", 270}}}};
  }

  // Loads the description as the build scene "Maps/kelvox_map_t"; whether the load succeeded.
  bool Load(const json& description) {
    // Adds a further build scene on each call, under the same path, so the one just added has the
    // last index, BuildSceneCount() - 1.
    Scenes().AddBuildScene("Maps/kelvox_map_t.scene", std::string(MapScene::BuilderName), description);
    const auto load = Scenes().LoadSceneAsync(Scenes().BuildSceneCount() - 1);
    // The load is asynchronous and moves on with the frames, so its result is read after two of
    // them.
    Frames(2);
    return load->IsDone() && !load->Failed();
  }
  // Searches just the roots of the active scene, so an object that hangs under another is not
  // found. Gives null when no root has the name.
  Platform::SceneObject* Root(std::string_view name) const {
    return runtime_->Get<Platform::SceneManager>().ActiveScene().FindRoot(name);
  }
};

TEST_F(MapSceneTest, BuildsTheMapTheDocumentThePlayerAndTheDummyWiredTogether) {
  ASSERT_TRUE(Load(Description()));

  auto* map = Scenes().FindFirst<WorldMap>();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(&map->Object(), Root(MapScene::MapObjectName));
  EXPECT_EQ(map->MapName(), "kelvox_map_t") << "the map is named after its scene";
  EXPECT_EQ(map->ServerOrigin(), (Vec2Int{1000, 2000}));
  float height = 0;
  ASSERT_TRUE(map->TryGetHeight({100, 0, 100}, height));
  EXPECT_FLOAT_EQ(height, 5);
  EXPECT_TRUE(map->CanWalk({10.5f, 5, 12.5f}));
  EXPECT_FALSE(map->CanWalk({20.5f, 5, 12.5f})) << "the sector's mask is read";
  // One world unit is 100 server units on top of the origin, and z becomes the server's y: 1000 +
  // 10 * 100 = 2000 and 2000 + 12 * 100 = 3200.
  EXPECT_EQ(map->ToServer({10, 5, 12}), (Vec2Int{2000, 3200}));

  Platform::SceneObject* player = Root(MapScene::PlayerObjectName);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Position(), (Vec3{10, 5, 12}));
  auto* walker = player->GetComponent<WorldWalker>();
  auto* warrior = player->GetComponent<WarriorPlayer>();
  ASSERT_NE(walker, nullptr);
  ASSERT_NE(warrior, nullptr);
  // Compares addresses: the walker must hold this scene's map and this player's warrior, not equal
  // copies.
  EXPECT_EQ(walker->Map(), map);
  EXPECT_EQ(walker->Warrior(), warrior);
  EXPECT_EQ(walker->Spawn(), (Vec3{10, 5, 12}));
  EXPECT_FLOAT_EQ(warrior->WalkSpeed(), 2);
  EXPECT_FLOAT_EQ(warrior->RunSpeed(), 5);
  ASSERT_NE(warrior->Strike(), nullptr);
  // The strike sits on the model, a child of the player, and not on the player itself.
  EXPECT_EQ(warrior->Strike()->Object().Name(), WarriorPlayer::ModelName);
  EXPECT_EQ(warrior->Strike()->Object().Parent(), player);
  EXPECT_NE(warrior->Strike()->AnimatorOf(), nullptr) << "the model's own animator drives it";
  Platform::Camera* camera = Platform::Camera::Main();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->Object().Parent(), player);
  EXPECT_FLOAT_EQ(camera->FieldOfView(), 50);

  Platform::SceneObject* document = Root(MapScene::DocumentObjectName);
  ASSERT_NE(document, nullptr);
  auto* picker = document->GetComponent<MapPicker>();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(walker->Picker(), picker);
  auto* ui = document->GetComponent<Platform::UiDocument>();
  ASSERT_NE(ui, nullptr);
  // Find has to reach nested elements too: filter and list lie inside picker, the others at the
  // top of the layout.
  for (const char* name : {"picker", "filter", "list", "location", "toggle", "controls"}) {
    EXPECT_NE(ui->Root().Find(name), nullptr) << name;
  }

  Platform::SceneObject* dummy = Root(MapScene::DummyObjectName);
  ASSERT_NE(dummy, nullptr);
  auto* target = dummy->GetComponent<PracticeTarget>();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Hitbox(), dummy->GetComponent<Platform::BoxCollider>());
  // The yaw goes into a rotation and comes back as an angle, so the check allows for rounding.
  EXPECT_NEAR(dummy->Rotation().EulerAngles().y, 270, 1e-3);
}

TEST_F(MapSceneTest, MissingContentLeavesOutWhatNeedsItWithAWarningEach) {
  // Breaks five names in one description, which also shows that one missing part does not keep the
  // others from being reported.
  json description = Description();
  description["map"]["serverMask"] = "test/no-server-mask";
  description["map"]["sectors"][0]["mask"] = "test/no-mask";
  description["document"] = "test/broken-layout";
  description["player"]["profile"] = "test/no-profile";
  description["dummy"]["template"] = "test/no-dummy";
  ASSERT_TRUE(Load(description));

  for (const char* warning : {"the server mask test/no-server-mask is missing", "the sector mask test/no-mask is missing",
                              "the player profile or its model test/no-profile is missing",
                              "the practice dummy test/no-dummy is missing", "the UI layout test/broken-layout is not valid"}) {
    EXPECT_TRUE(log_.Contains(warning)) << warning;
  }
  EXPECT_EQ(Root(MapScene::DummyObjectName), nullptr);
  auto* walker = Scenes().FindFirst<WorldWalker>();
  ASSERT_NE(walker, nullptr) << "without a model the player is the free-look preview";
  EXPECT_EQ(walker->Warrior(), nullptr);
  EXPECT_EQ(Scenes().FindFirst<WarriorPlayer>(), nullptr);
  EXPECT_NE(Platform::Camera::Main(), nullptr);
  auto* ui = Scenes().FindFirst<Platform::UiDocument>();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->Root().ChildCount(), 0u) << "a broken layout adds nothing";
  // The same point is blocked in the first test; here its mask could not be read.
  EXPECT_TRUE(Scenes().FindFirst<WorldMap>()->CanWalk({20.5f, 5, 12.5f})) << "no mask blocks nothing";

  // Loads a second scene after the first, so finding no WorldMap also shows that the first scene's
  // map is gone.
  ASSERT_TRUE(Load(json::object()));
  EXPECT_NE(Scenes().FindFirst<MapPicker>(), nullptr) << "an empty description still has its scene entry";
  EXPECT_EQ(Scenes().FindFirst<WorldMap>(), nullptr);
}

TEST_F(MapSceneTest, ADescriptionOfAnotherShapeIsNotBuiltAndTheSceneStays) {
  ASSERT_TRUE(Load(Description()));
  // Replaces the value at one JSON pointer in a fresh valid description, so that value alone can
  // make the load fail. "/map/sectors/0/grid", for example, reaches the grid of the first sector.
  const auto bad = [](const char* pointer, json value) {
    json description = Description();
    description[json::json_pointer(pointer)] = std::move(value);
    return description;
  };
  // Covers wrong types, such as text for a yaw, wrong lengths, such as an origin of one number,
  // and wrong ranges, such as a sector size of 0 or a terrain resolution of 1.
  for (const json& description : {bad("/map/origin", {1}), bad("/map/sectorSize", "big"), bad("/map/sectorSize", 0),
                                  bad("/map/sectors/0/grid", {0}), bad("/map/sectors/0/terrain/resolution", 1),
                                  bad("/map/sectors", "all"), bad("/player/blade", 3), bad("/player/blade/0", "tip"),
                                  bad("/dummy/yaw", "east"), bad("/document", 7)}) {
    // Taken anew before each load; the same address afterwards means that the map object of the
    // earlier scene is still in place.
    Platform::SceneObject* before = Root(MapScene::MapObjectName);
    EXPECT_FALSE(Load(description)) << description.dump();
    EXPECT_EQ(Root(MapScene::MapObjectName), before) << description.dump();
  }
  EXPECT_TRUE(log_.Contains("could not be loaded"));
}

}  // namespace
}  // namespace Kelvox::World::Testing
