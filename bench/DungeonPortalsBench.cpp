// The dungeon portal check over 200 rooms (a 20 × 10 grid of rooms 30 units apart, each joined to its four
// neighbours, two renderers a room), one check per frame of 0.1 s: with the player standing still, so that no
// renderer is written, and walking between two rooms, so that every check switches rooms. The same frame with the
// portal component disabled is the reference; the difference is the check.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/PatchContent.h"
#include "platform/core/MonotonicClock.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/RuntimeOptions.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "support/ScratchFolder.h"
#include "world/OriginalDungeonPortals.h"
#include "world/PlayerAnchor.h"
#include "world/WorldMap.h"

namespace {

using namespace Kelvox::Platform;
using Kelvox::World::OriginalDungeonPortals;
using Kelvox::World::WorldMap;
namespace fs = std::filesystem;
using nlohmann::json;

// The grid sizes must stay in step with the portal numbering, which uses kColumns as its stride,
// and with the scene's constructor, which stops the program unless exactly 20 × 10 = 200 rooms are
// found.
constexpr int kColumns = 20;
constexpr int kRows = 10;
constexpr float kSpacing = 30;
// One name serves the layout file, the map's scene object and WorldMap::Configure, so change it
// only here.
const char* const kMap = "kelvox_map_monkeydungeon";

// Offers its own object as the anchor, so moving the "Player" object is all it takes to move the
// player between rooms.
class BenchAnchor : public Component, public Kelvox::World::PlayerAnchor {
 public:
  SceneObject& AnchorObject() override { return Object(); }
};

// Portal numbers: one per pair of neighbours, horizontal ones first.
int RightPortal(int column, int row) { return row * kColumns + column; }
// The offset of 200 keeps the two kinds apart: horizontal portals use numbers below 200, vertical
// ones start there. For room (7, 4) the right portal is 4 * 20 + 7 = 87 and the upper one 287.
int UpPortal(int column, int row) { return kColumns * kRows + row * kColumns + column; }

json Layout() {
  json rooms = json::array();
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      json portals = json::array();
      // A portal joins two rooms because both list the same number. Room (7, 4) lists 87, 86, 287
      // and 267, and its right neighbour (8, 4) lists 87 again as its left portal. The four
      // conditions leave out portals that would lead off the grid, so a corner room has two.
      if (column + 1 < kColumns) portals.push_back(RightPortal(column, row));
      if (column > 0) portals.push_back(RightPortal(column - 1, row));
      if (row + 1 < kRows) portals.push_back(UpPortal(column, row));
      if (row > 0) portals.push_back(UpPortal(column, row - 1));
      // Sector and tag repeat names that Build gives its objects: "Level 4" is the row's object,
      // and "Room7" is the start of "Room7 hall". Rename both sides together.
      rooms.push_back({{"sector", "Level " + std::to_string(row)},
                       {"tag", "Room" + std::to_string(column)},
                       {"portals", portals}});
    }
  }
  // The additional pair of braces makes "maps" an array holding one object; without it the name
  // and the rooms would become keys of "maps" itself.
  return {{"maps", {{{"name", kMap}, {"rooms", rooms}}}}};
}

// Rows run along z, so room (7, 4) is centred on (210, 0, 120).
Vec3 RoomCentre(int column, int row) { return {static_cast<float>(column) * kSpacing, 0, static_cast<float>(row) * kSpacing}; }

struct DungeonScene {
  Kelvox::Bench::ScratchFolder folder{"kelvox-portals-bench"};
  ManualClock clock;
  // Declared after the clock, to which its options hold a pointer, so the clock outlives it.
  std::unique_ptr<Runtime> runtime;
  SceneObject* player = nullptr;
  OriginalDungeonPortals* portals = nullptr;
  // Two per room in the order Build creates them, row by row, so renderer i belongs to room i / 2.
  // Written depends on this order.
  std::vector<MeshRenderer*> renderers;

  DungeonScene() {
    const fs::path resources = folder.Path() / "resources";
    fs::create_directories(resources / "KelvoxWorlds");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the runtime exists.
    std::ofstream(resources / "KelvoxWorlds" / "monkey_portals.json") << Layout().dump();
    RuntimeOptions options;
    options.dataFolder = folder.Path() / "data";
    options.resourcesFolder = resources;
    options.clock = &clock;
    // This state is static and outlasts a scene, while the library may call a benchmark function
    // several times in one process. It is reset before the runtime starts and again after it is
    // gone.
    Kelvox::Network::PatchContent::ResetForTests();
    runtime = std::make_unique<Runtime>(options);
    runtime->Step(1.0 / 60);
    Build();
    runtime->Step(0.1);
    runtime->Step(0.1);
    // Build does not add this component itself, so it can be looked up only after the steps above
    // have run with the map in place.
    portals = runtime->Get<SceneManager>().FindFirst<OriginalDungeonPortals>();
    if (portals == nullptr || portals->Rooms().size() != kColumns * kRows) std::abort();
  }
  ~DungeonScene() {
    runtime.reset();
    Kelvox::Network::PatchContent::ResetForTests();
  }

  void Build() {
    SceneManager& scenes = runtime->Get<SceneManager>();
    Scene& scene = scenes.ActiveScene();
    SceneObject& mapObject = scenes.CreateObject(kMap);
    SceneObject& objects = scene.CreateObject("World objects", &mapObject);
    // One 20 × 20 quad is shared by all 400 parts. With rooms 30 apart this leaves gaps of 10:
    // room 7 of a row covers x from 200 to 220, room 8 from 230 to 250.
    const auto floor = AssetRef<Mesh>(std::make_shared<Mesh>(
        std::vector<Vec3>{{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    for (int row = 0; row < kRows; ++row) {
      SceneObject& level = scene.CreateObject("Level " + std::to_string(row), &objects);
      for (int column = 0; column < kColumns; ++column) {
        SceneObject& room = scene.CreateObject("Room" + std::to_string(column) + " hall", &level);
        room.SetPosition(RoomCentre(column, row));
        for (const float height : {0.0f, 6.0f}) {  // floor and ceiling
          SceneObject& part = scene.CreateObject("part", &room);
          part.SetLocalPosition({0, height, 0});
          part.AddComponent<MeshFilter>().SetSharedMesh(floor);
          renderers.push_back(&part.AddComponent<MeshRenderer>());
        }
      }
    }
    player = &scenes.CreateObject("Player");
    // At (211, 1, 121) the player stands off the centre but between the floor at 0 and the ceiling
    // at 6.
    player->SetPosition(RoomCentre(7, 4) + Vec3{1, 1, 1});
    player->AddComponent<BenchAnchor>();
    std::vector<WorldMap::Sector> sectors;
    auto& map = mapObject.AddComponent<WorldMap>();
    map.Configure(kMap, {}, 1000, std::move(sectors), {});
  }

  // Flips every renderer away from what the portals chose: a check that writes one flips it back.
  void FlipAll() {
    for (MeshRenderer* renderer : renderers) renderer->SetEnabled(!renderer->Enabled());
  }
  // Counts the renderers that agree with their room's visibility. Right after FlipAll none agrees,
  // so each one counted later has been written since. This holds only while the player stays put,
  // because a changed choice would also make renderers agree without a write.
  int Written() const {
    int written = 0;
    for (size_t i = 0; i < renderers.size(); ++i) {
      const bool chosen = portals->Rooms()[i / 2].Visible;
      written += renderers[i]->Enabled() == chosen;
    }
    return written;
  }
};

void Frames(benchmark::State& state, bool checking, bool walking) {
  DungeonScene scene;
  scene.portals->SetEnabled(checking);
  scene.runtime->Step(0.1);
  // The disabled reference is flipped as well, so it runs with the same renderer states as the
  // standing case.
  if (!walking) scene.FlipAll();
  int visible = 0;
  // Taken before the loop, so even the walking case reports the rooms visible from the starting
  // position.
  for (const auto& room : scene.portals->Rooms()) visible += room.Visible;
  const Vec3 stops[2] = {RoomCentre(7, 4) + Vec3{1, 1, 1}, RoomCentre(12, 6) + Vec3{1, 1, 1}};
  int next = 0;
  for (auto _ : state) {
    // The first toggle gives 1, which moves the player away from the starting room (7, 4), so the
    // first timed frame already switches rooms.
    if (walking) scene.player->SetPosition(stops[next ^= 1]);
    scene.runtime->Step(0.1);
  }
  state.counters["visible rooms"] = visible;
  if (checking && !walking) state.counters["renderer writes"] = scene.Written();
}

void BM_DungeonFrameStandingStill(benchmark::State& state) { Frames(state, true, false); }
BENCHMARK(BM_DungeonFrameStandingStill)->Unit(benchmark::kMicrosecond);

void BM_DungeonFrameWalkingBetweenRooms(benchmark::State& state) { Frames(state, true, true); }
BENCHMARK(BM_DungeonFrameWalkingBetweenRooms)->Unit(benchmark::kMicrosecond);

void BM_DungeonFramePortalsDisabled(benchmark::State& state) { Frames(state, false, false); }
BENCHMARK(BM_DungeonFramePortalsDisabled)->Unit(benchmark::kMicrosecond);

}  // namespace
