/*
 * Builds a generated world for the benchmarks: a runtime with two maps that share the same ground
 * and masks, one of them named after a deck layout written to disk. Masks, heights and crates come
 * from fixed seeds, so repeated runs work on the same data. The constructor writes the layout
 * first, then creates the runtime with that folder as its resources, and then makes the maps.
 * Shared returns one instance to its callers, so crates added for one benchmark are still there
 * for those that run after it.
 */
#include "support/WorldBenchMap.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <utility>
#include <vector>

#include "platform/core/Gzip.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Terrain.h"
#include "platform/scene/RuntimeOptions.h"
#include "platform/scene/SceneManager.h"
#include "support/ScratchFolder.h"

namespace Kelvox::Bench {

namespace fs = std::filesystem;
using World::WorldMap;
using namespace Platform;

namespace {

constexpr int kSectors = WorldBenchMap::Sectors;
constexpr float kSectorSize = WorldBenchMap::SectorSize;
constexpr int kResolution = WorldBenchMap::Resolution;
constexpr int kDecks = WorldBenchMap::Decks;
constexpr int kDeckQuadsX = 25;
constexpr int kDeckQuadsZ = 10;  // 250 quads, 500 triangles
const char* const kDeckMap = "kelvox_map_bench_decks";

// The folder is created on the first call and removed at normal exit; later calls get the same
// one.
const fs::path& Scratch() {
  static const Kelvox::Bench::ScratchFolder folder("kelvox-map-bench");
  return folder.Path();
}

// Cells in runs, as painted masks are: mostly open, with blocked, water and safe areas.
std::vector<uint8_t> PaintedCells(size_t count, uint32_t seed, std::initializer_list<uint8_t> palette) {
  std::mt19937 random(seed);
  const std::vector<uint8_t> values(palette);
  std::vector<uint8_t> cells(count);
  for (size_t i = 0; i < count;) {
    // A run is 1 to 96 cells long, cut to what is left: with 10 cells to go, a draw of 40 fills
    // 10.
    const size_t run = std::min<size_t>(count - i, 1 + random() % 96);
    // About one run in three draws from the palette and the others are 0. The palette must not be
    // empty, since its size is the divisor.
    const uint8_t value = random() % 3 == 0 ? values[random() % values.size()] : 0;
    std::fill_n(cells.begin() + static_cast<ptrdiff_t>(i), run, value);
    i += run;
  }
  return cells;
}

}  // namespace

std::string WorldBenchMap::ServerMask(int32_t side, uint32_t seed) {
  std::string out = "KVAT";
  for (const int32_t v : {side, side}) {
    // Lowest byte first: a side of 2048 (0x800) goes out as 00 08 00 00, twice in a row.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff));
  }
  const auto gzip = GzipDeflate(PaintedCells(static_cast<size_t>(side) * static_cast<size_t>(side), seed,
                                             {0x01, 0x80, 0x04}));
  out.append(reinterpret_cast<const char*>(gzip.data()), gzip.size());
  return out;
}

AssetRef<TextAsset> WorldBenchMap::Text(std::string bytes) {
  return AssetRef<TextAsset>(std::make_shared<TextAsset>(std::move(bytes)));
}

namespace {

nlohmann::json DeckLayout() {
  nlohmann::json vertices = nlohmann::json::array();
  for (int x = 0; x < kDeckQuadsX; ++x) {
    for (int z = 0; z < kDeckQuadsZ; ++z) {
      const float x0 = static_cast<float>(x) * 2, z0 = static_cast<float>(z) * 0.4f;
      const float x1 = x0 + 2, z1 = z0 + 0.4f;
      // Height depends on x alone, so each quad is flat and the next one along x lies 0.02 higher,
      // from 0 up to 0.48 over the 25 quads.
      const float y = 0.02f * static_cast<float>(x);
      for (const float v : {x0, y, z0, x0, y, z1, x1, y, z0, x1, y, z0, x0, y, z1, x1, y, z1}) vertices.push_back(v);
    }
  }
  nlohmann::json placements = nlohmann::json::array();
  for (int d = 0; d < kDecks; ++d) {
    // Five decks to a row: d = 7 lands in column 2 of row 1, at x = 40 + 380 = 420 and z = 60 +
    // 240 = 300.
    placements.push_back({{"surface", 0}, {"x", 40.0f + 190.0f * static_cast<float>(d % 5)},
                          {"y", 8}, {"z", 60.0f + 240.0f * static_cast<float>(d / 5)},
                          {"yaw", 0}, {"pitch", 0}, {"roll", 0}});
  }
  return {{"surfaces", {{{"name", "bench plank"}, {"vertices", vertices}}}}, {"placements", placements}};
}

}  // namespace

WorldBenchMap::WorldBenchMap() {
  fs::create_directories(Scratch() / "resources" / "BridgeHeights");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // runtime exists.
  std::ofstream(Scratch() / "resources" / "BridgeHeights" / (std::string(kDeckMap) + ".json")) << DeckLayout().dump();
  RuntimeOptions options;
  options.dataFolder = Scratch() / "data";
  options.resourcesFolder = Scratch() / "resources";
  options.clock = &clock;
  // Touch mode: scene entries built here make their touch controls, as on a phone.
  options.arguments = {"-kelvo-touch"};
  runtime = std::make_unique<Runtime>(options);
  runtime->Step(1.0 / 60);
  // The plain map goes first because Make sets waterTerrain only while it is null; in the other
  // order the water ground would belong to the decked map.
  plain = &Make("kelvox_map_bench");
  decked = &Make(kDeckMap);
  float h = 0;
  plain->TryGetHeight({1, 0, 1}, h);
  decked->TryGetHeight({1, 0, 1}, h);
}

WorldMap& WorldBenchMap::Make(const char* name) {
  SceneObject& object = runtime->Get<SceneManager>().CreateObject(name);
  std::vector<WorldMap::Sector> sectors;
  // Seeded anew on each call, which gives both maps the same ground.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> height(0, 0.05f);
  for (int gz = 0; gz < kSectors; ++gz) {
    for (int gx = 0; gx < kSectors; ++gx) {
      SceneObject& ground = runtime->Get<SceneManager>().ActiveScene().CreateObject("Terrain", &object);
      ground.SetPosition({static_cast<float>(gx) * kSectorSize, 0, static_cast<float>(gz) * kSectorSize});
      std::vector<float> heights(static_cast<size_t>(kResolution) * kResolution);
      for (float& v : heights) v = height(random);
      auto& terrain = ground.AddComponent<Terrain>(kResolution, Vec3{kSectorSize, 100, kSectorSize}, heights);
      // Six zero bytes stand before the 256 x 256 = 65536 cells, so the cell at column c of row r
      // sits at 6 + c + 256 * r; the one overwritten below is column 237 of row 240.
      std::string mask(6, '\0');
      const auto cells = PaintedCells(65536, static_cast<uint32_t>(gx * 7 + gz), {0x01, 0x02, 0x04});
      mask.append(cells.begin(), cells.end());
      if (gx == 1 && gz == 1) mask[6 + 237 + 256 * 240] = 0x02;  // under the water benchmark's point
      WorldMap::Sector sector;
      sector.grid = {gx, gz};
      sector.terrain = Ref(&terrain);
      sector.attributes = Text(std::move(mask));
      sectors.push_back(std::move(sector));
      if (gx == 1 && gz == 1 && waterTerrain == nullptr) waterTerrain = &ground;
    }
  }
  auto& map = object.AddComponent<WorldMap>();
  map.Configure(name, {0, 0}, kSectorSize, std::move(sectors), Text(ServerMask(2048, 3)));
  return map;
}

WorldBenchMap& WorldBenchMap::Shared() {
  // Never destroyed: the runtime's shutdown would reach registries (the cameras') that statics made after it
  // have already torn down at exit.
  static WorldBenchMap* const map = new WorldBenchMap;
  return *map;
}

fs::path WorldBenchMap::Resources() { return Scratch() / "resources"; }

void WorldBenchMap::AddCrates() {
  // The flag is set by the first call, so a repeated call adds no second set.
  if (std::exchange(cratesAdded_, true)) return;
  SceneManager& scenes = runtime->Get<SceneManager>();
  std::mt19937 random(17);
  std::uniform_real_distribution<float> around(-20, 20);
  std::uniform_real_distribution<float> size(0.5f, 3);
  // Crates make up what is left of Colliders after one map's terrains and the decks.
  for (int i = 0; i < Colliders - kSectors * kSectors - kDecks; ++i) {
    SceneObject& crate = scenes.CreateObject("Crate");
    crate.SetPosition(CratesAround + Vec3{around(random), 1, around(random)});
    crate.SetRotation(Quat::AngleAxis(around(random) * 9, Vec3::Up()));
    BoxCollider::Fields fields;
    fields.size = {size(random), size(random) * 2, size(random)};
    crate.AddComponent<BoxCollider>(fields);
  }
}

}  // namespace Kelvox::Bench
