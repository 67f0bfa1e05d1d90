#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/FrameTime.h"
#include "world/MapFixture.h"
#include "world/OriginalDungeonPortals.h"

namespace Kelvox::World::Testing {
namespace {

const char* const kMonkey = "kelvox_map_monkeydungeon";

// Four rooms in a row, 40 units apart, joined in a chain: A –1– B –2– C –3– D. Each room's floor is a 10 × 10 quad
// at its centre, so its sphere has the radius |(5, 0, 5)| + 1.5.
class DungeonPortalsTest : public MapFixture {
 protected:
  static json ChainLayout(const std::string& map = kMonkey) {
    return {{"maps",
             {{{"name", "kelvox_map_other"}, {"rooms", json::array()}},
              {{"name", map},
               {"rooms",
                {{{"sector", "Hall"}, {"tag", "A"}, {"portals", {1}}},
                 {{"sector", "Hall"}, {"tag", "B"}, {"portals", {1, 2}}},
                 {{"sector", "Crypt"}, {"tag", "C"}, {"portals", {2, 3}}},
                 {{"sector", "Crypt"}, {"tag", "D"}, {"portals", {3}}},
                 {{"sector", "Crypt"}, {"tag", "Bare"}, {"portals", {1}}},
                 {{"sector", "Nowhere"}, {"tag", "A"}, {"portals", {1}}}}}}}}};
  }
  static Vec3 CentreOf(char room) { return {static_cast<float>(room - 'A') * 40, 0, 0}; }
  static float RoomRadius() { return Vec3{5, 0, 5}.Magnitude() + 1.5f; }

  // Each call writes a pack file of its own: a file mounts once.
  void WriteLayout(const std::string& name, const std::string& text) {
    AdoptCore([&](Platform::PackWriter& w) { w.AddText(name, text); }, "core-" + std::to_string(++packs_) + ".pack");
  }
  size_t LayoutWarnings() const {
    size_t count = 0;
    for (const auto& line : log_.Lines()) {
      count += line.level == Platform::LogLevel::Warning && line.text.find("portal layout") != std::string::npos;
    }
    return count;
  }
  // The map object with "World objects" and its two sectors, each room a renderer under a decoy that only looks
  // like it ("A1" is not tagged "A"), plus a tagged room object without any renderer.
  void BuildScene(const std::string& mapName = kMonkey, bool worldObjects = true) {
    MakeMap(mapName);
    if (!worldObjects) return;
    Platform::Scene& scene = Scenes().ActiveScene();
    Platform::SceneObject& objects = scene.CreateObject("World objects", mapObject_);
    Platform::SceneObject& hall = scene.CreateObject("Hall", &objects);
    Platform::SceneObject& crypt = scene.CreateObject("Crypt", &objects);
    scene.CreateObject("A1 decoy", &hall);
    for (const char room : {'A', 'B', 'C', 'D'}) {
      Platform::SceneObject& object = scene.CreateObject(std::string(1, room) + " room", room < 'C' ? &hall : &crypt);
      object.SetPosition(CentreOf(room));
      Platform::SceneObject& floor = scene.CreateObject("floor", &object);
      floor.AddComponent<Platform::MeshFilter>().SetSharedMesh(Quad());
      renderers_[room - 'A'] = &floor.AddComponent<Platform::MeshRenderer>();
    }
    scene.CreateObject("Bare room", &crypt).SetPosition(CentreOf('A'));
  }
  static Platform::AssetRef<Platform::Mesh> Quad() {
    return Platform::AssetRef<Platform::Mesh>(std::make_shared<Platform::Mesh>(
        std::vector<Vec3>{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  }
  // Starts the map, which adds the portals on a dungeon map, and runs frames past the first check.
  void StartMap(const std::string& mapName = kMonkey) {
    std::vector<WorldMap::Sector> sectors;
    sectors.push_back(MakeSector({0, 0}, 200, -1));
    map_->Configure(mapName, {}, 200, std::move(sectors), {});
    Frames(3);
  }
  OriginalDungeonPortals* Portals() { return mapObject_->GetComponent<OriginalDungeonPortals>(); }
  // Which of A to D draw, as a string such as "AB".
  std::string Shown() const {
    std::string shown;
    for (int i = 0; i < 4; ++i) {
      if (renderers_[i] != nullptr && renderers_[i]->Enabled()) shown.push_back(static_cast<char>('A' + i));
    }
    return shown;
  }

  Platform::MeshRenderer* renderers_[4] = {};
  int packs_ = 0;
};

TEST_F(DungeonPortalsTest, ShowsTheRoomsSharingAPortalWithTheRoomAroundThePlayer) {
  WriteLayout("KelvoxWorlds/monkey_portals", ChainLayout().dump());
  BuildScene();
  Platform::SceneObject& player = AddPlayer(CentreOf('A') + Vec3{1, 1, 1});
  StartMap();
  ASSERT_NE(Portals(), nullptr);
  // The decoy, the room without renderers and the room in a sector that does not exist are left out.
  ASSERT_EQ(Portals()->Rooms().size(), 4u);
  const auto& first = Portals()->Rooms()[0];
  EXPECT_NEAR(Vec3::Distance(first.Center, CentreOf('A')), 0, 1e-4);
  EXPECT_NEAR(first.Radius, RoomRadius(), 1e-4);
  EXPECT_EQ(Shown(), "AB") << "B shares portal 1 with A; C is two portals away";

  player.SetPosition(CentreOf('C'));
  Frames(1, 0.2);
  EXPECT_EQ(Shown(), "BCD");
  // Between the rooms, inside neither sphere: nothing is near, so nothing is shown.
  player.SetPosition(CentreOf('A') + Vec3{20, 0, 0});
  Frames(1, 0.2);
  EXPECT_EQ(Shown(), "");
}

TEST_F(DungeonPortalsTest, HeightDecidesWhetherThePlayerIsInARoomsSphere) {
  WriteLayout("KelvoxWorlds/monkey_portals", ChainLayout().dump());
  BuildScene();
  Platform::SceneObject& player = AddPlayer(CentreOf('A'));
  StartMap();
  const float radius = RoomRadius();
  struct Case {
    const char* name;
    Vec3 offset;
    const char* shown;
  } cases[] = {
      {"at the centre", {0, 0, 0}, "AB"},
      {"just under the top", {0, radius - 0.1f, 0}, "AB"},
      {"above the sphere", {0, radius + 0.1f, 0}, ""},
      // Off centre the sphere is lower: 3 across, its top is at √(r² − 9).
      {"above the sphere off centre", {3, std::sqrt(radius * radius - 9) + 0.1f, 0}, ""},
      {"below within 250", {0, -radius - 249, 0}, "AB"},
      {"below by more than 250", {0, -radius - 251, 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player.SetPosition(CentreOf('A') + c.offset);
    Frames(1, 0.2);
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(DungeonPortalsTest, RenderersAreWrittenOnlyWhenARoomChangesAtMostTenTimesASecondOfUnscaledTime) {
  WriteLayout("KelvoxWorlds/monkey_portals", ChainLayout().dump());
  BuildScene();
  Platform::SceneObject& player = AddPlayer(CentreOf('A'));
  StartMap();
  Frames(1, 0.2);
  ASSERT_EQ(Shown(), "AB");
  // Something else switches renderers: checks that see no change leave them so.
  renderers_[0]->SetEnabled(false);
  renderers_[3]->SetEnabled(true);
  Frames(5, 0.2);
  EXPECT_EQ(Shown(), "BD");

  // Game time stands still; the checks run on unscaled time. The last check was at the last frame.
  Get<Platform::FrameTime>().SetTimeScale(0);
  player.SetPosition(CentreOf('C'));
  Frames(1, 0.06);
  EXPECT_EQ(Shown(), "BD") << "0.06 s after a check";
  Frames(1, 0.05);
  // A leaves and C and D come in: each is written, to what it already shows in the case of A and D.
  EXPECT_EQ(Shown(), "BCD");
  renderers_[0]->SetEnabled(true);
  Frames(1, 0.2);
  EXPECT_EQ(Shown(), "ABCD") << "A was already hidden for the portals";
}

TEST_F(DungeonPortalsTest, StaysIdleWithoutWhatItNeeds) {
  const std::string chain = ChainLayout().dump();
  const std::string monkey = "KelvoxWorlds/monkey_portals";
  struct Case {
    const char* name;
    std::string asset;
    std::string layout;
    std::string map = kMonkey;
    bool worldObjects = true;
    bool player = true;
    size_t warnings = 0;
  } cases[] = {
      {"no layout", "KelvoxWorlds/other", chain},
      {"no player", monkey, chain, kMonkey, true, false},
      {"no World objects", monkey, chain, kMonkey, false},
      {"no entry for the map", monkey, ChainLayout("kelvox_map_monkeydungeon_02").dump()},
      {"the tower reads its own layout", monkey, ChainLayout("kelvox_map_deviltower1").dump(),
       "kelvox_map_deviltower1"},
      {"not JSON", monkey, "{\"maps\": [", kMonkey, true, true, 1},
      {"not the layout's shape", monkey,
       R"({"maps": [{"name": "kelvox_map_monkeydungeon", "rooms": [{"sector": 4}]}]})", kMonkey, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t warningsBefore = LayoutWarnings();
    WriteLayout(c.asset, c.layout);
    BuildScene(c.map, c.worldObjects);
    if (c.player) AddPlayer(CentreOf('A'));
    StartMap(c.map);
    ASSERT_NE(Portals(), nullptr) << "a dungeon map always adds the component";
    EXPECT_TRUE(Portals()->Rooms().empty());
    Frames(3, 0.2);
    EXPECT_EQ(Shown(), c.worldObjects ? "ABCD" : "") << "every room stays as the scene placed it";
    EXPECT_EQ(LayoutWarnings() - warningsBefore, c.warnings);
    for (Platform::SceneObject* root : Scenes().ActiveScene().Roots()) root->Destroy();
    for (auto*& renderer : renderers_) renderer = nullptr;
    Frames(1);
  }
}

TEST_F(DungeonPortalsTest, OtherMapsGetNoPortals) {
  WriteLayout("KelvoxWorlds/monkey_portals", ChainLayout("kelvox_map_b2").dump());
  BuildScene("kelvox_map_b2");
  AddPlayer(CentreOf('A'));
  StartMap("kelvox_map_b2");
  EXPECT_EQ(Portals(), nullptr);
  EXPECT_EQ(Shown(), "ABCD");
}

}  // namespace
}  // namespace Kelvox::World::Testing
