// World map queries on a full map: 4 × 4 sectors of 256 units with 513 × 513 height fields and client masks, and a
// server mask of 2048 × 2048 cells; bridge decks, water meshes, and the server mask's decoding against zlib alone;
// the camera's sphere cast over the map with 200 colliders.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "platform/assets/TextAsset.h"
#include "platform/core/Gzip.h"
#include "platform/core/MonotonicClock.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Terrain.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/RuntimeOptions.h"
#include "platform/scene/SceneManager.h"
#include "support/WorldBenchMap.h"
#include "world/WorldMap.h"

namespace {

namespace fs = std::filesystem;
using Kelvox::World::WorldMap;
using namespace Kelvox::Platform;

// Each benchmark prepares its points, casts or mask bytes once, then runs one query per iteration
// against a map shared by them all. RunQueries and SphereCasts step through their inputs in a ring
// by masking the index, so those lists must have a power of two as their size. Inputs come from
// fixed seeds and are kept in statics, since the library may call a benchmark function several
// times while it settles the iteration count. Adding water and crates changes the shared map for
// whatever runs later.
constexpr int kSectors = Kelvox::Bench::WorldBenchMap::Sectors;
constexpr int kDecks = Kelvox::Bench::WorldBenchMap::Decks;
constexpr int kWaterMeshes = 4;
// Per mesh, laid out as 40 columns and 25 rows.
constexpr int kWaterQuads = 1000;
using Kelvox::Bench::WorldBenchMap;

WorldBenchMap& Map() { return WorldBenchMap::Shared(); }
std::string ServerMask(int32_t side, uint32_t seed) { return WorldBenchMap::ServerMask(side, seed); }
AssetRef<TextAsset> Text(std::string bytes) { return WorldBenchMap::Text(std::move(bytes)); }

std::vector<Vec3> PathPoints() {
  // A walk across the map in sub-steps of 0.05 units, turning now and then.
  std::vector<Vec3> points;
  std::mt19937 random(11);
  Vec3 at{10, 0, 10};
  float heading = 0.6f;
  for (int i = 0; i < 1 << 16; ++i) {
    // Every 400 steps, or 20 units, the walk turns by -0.5 to 0.49 radians.
    if (i % 400 == 0) heading += static_cast<float>(random() % 100) / 100.0f - 0.5f;
    at += Vec3{std::cos(heading), 0, std::sin(heading)} * 0.05f;
    // Turns about half a circle near the border. The limits leave a few units before the edge at
    // 1024, so the small overshoot stays on the map.
    if (at.x < 1 || at.x > 1020 || at.z < 1 || at.z > 1020) heading += 3.14159f;
    points.push_back(at);
  }
  return points;
}

// Neighbouring points are unrelated, so a query gains little from the one before it, unlike on the
// walk. Braces evaluate left to right, so x is drawn before z.
std::vector<Vec3> RandomPoints(float lo, float hi, uint32_t seed) {
  std::vector<Vec3> points;
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(lo, hi);
  for (int i = 0; i < 1 << 20; ++i) points.push_back({coordinate(random), 0, coordinate(random)});
  return points;
}

// The query's type is a template parameter, so a lambda can be inlined into the timed loop with no
// indirect call.
template <class Query>
void RunQueries(benchmark::State& state, const std::vector<Vec3>& points, Query query) {
  Map();  // built outside the timed loop
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(query(points[i]));
    // Works as a modulo only for a power of two: with 65,536 points, index 65,535 goes back to 0.
    i = (i + 1) & (points.size() - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CanWalkPath(benchmark::State& state) {
  static const auto points = PathPoints();
  RunQueries(state, points, [](Vec3 p) { return Map().plain->CanWalk(p); });
}
BENCHMARK(BM_CanWalkPath);

void BM_CanWalkRandom(benchmark::State& state) {
  static const auto points = RandomPoints(0, 1024, 5);
  RunQueries(state, points, [](Vec3 p) { return Map().plain->CanWalk(p); });
}
BENCHMARK(BM_CanWalkRandom);

void BM_HeightPath(benchmark::State& state) {
  static const auto points = PathPoints();
  RunQueries(state, points, [](Vec3 p) {
    float h = 0;
    return Map().plain->TryGetHeight(p, h) ? h : 0.0f;
  });
}
BENCHMARK(BM_HeightPath);

void BM_HeightRandom(benchmark::State& state) {
  // Same range and seed as BM_CanWalkRandom, so both benchmarks visit the same points.
  static const auto points = RandomPoints(0, 1024, 5);
  RunQueries(state, points, [](Vec3 p) {
    float h = 0;
    return Map().plain->TryGetHeight(p, h) ? h : 0.0f;
  });
}
BENCHMARK(BM_HeightRandom);

std::vector<Vec3> OffDeckPoints() {
  std::vector<Vec3> points;
  for (const Vec3 p : RandomPoints(0, 1024, 9)) {
    float h = 0;
    if (!Map().decked->TryGetBridgeHeight(p, h)) points.push_back(p);
  }
  // Cuts the list to 524,288, a power of two again. That needs at least half of the 1,048,576
  // points to be off the decks; resize would fill a shorter list with default points. Twenty decks
  // of about 50 × 4 units cover only 0.4 % of the map.
  points.resize(1 << 19);
  return points;
}

void BM_HeightOffDeck20Decks(benchmark::State& state) {
  static const auto points = OffDeckPoints();
  RunQueries(state, points, [](Vec3 p) {
    float h = 0;
    return Map().decked->TryGetHeight(p, h) ? h : 0.0f;
  });
}
BENCHMARK(BM_HeightOffDeck20Decks);

void BM_HeightOnDeck20Decks(benchmark::State& state) {
  static const auto points = [] {
    std::vector<Vec3> on;
    std::mt19937 random(13);
    std::uniform_real_distribution<float> along(0.1f, 49.9f), across(0.1f, 3.9f);
    for (int i = 0; i < 1 << 16; ++i) {
      const int d = static_cast<int>(random() % kDecks);
      // The numbers repeat the deck grid of the map and must change with it. Deck 7 is column 2,
      // row 1, so it starts at x 420 and z 300. The random offsets stay 0.1 inside its edges.
      on.push_back({40.0f + 190.0f * static_cast<float>(d % 5) + along(random), 0,
                    60.0f + 240.0f * static_cast<float>(d / 5) + across(random)});
    }
    return on;
  }();
  RunQueries(state, points, [](Vec3 p) {
    float h = 0;
    // A miss or a height under 8 stops the program, so a point that slipped off its deck cannot
    // pass as a deck query.
    if (!Map().decked->TryGetHeight(p, h) || h < 8) std::abort();
    return h;
  });
}
BENCHMARK(BM_HeightOnDeck20Decks);

void BM_WaterHeight4Meshes(benchmark::State& state) {
  // The static runs this setup once. Without it, each call of the benchmark function would hang
  // four more meshes on the terrain.
  static const Vec3 point = [] {
    SceneObject& terrain = *Map().waterTerrain;
    for (int m = 0; m < kWaterMeshes; ++m) {
      std::vector<Vec3> v;
      std::vector<uint32_t> t;
      for (int q = 0; q < kWaterQuads; ++q) {
        // Columns are 6 apart and quads 0.5 wide, and each mesh is shifted by 1, so no two quads
        // overlap.
        const float x0 = static_cast<float>(q % 40) * 6 + static_cast<float>(m);
        const float z0 = static_cast<float>(q / 40) * 10;
        // Taken before the four corners are added, so it is the index of the first one.
        const auto b = static_cast<uint32_t>(v.size());
        v.insert(v.end(), {{x0, 0, z0}, {x0 + 0.5f, 0, z0}, {x0 + 0.5f, 0, z0 + 0.5f}, {x0, 0, z0 + 0.5f}});
        // Both triangles are wound the same way, with their normals along +y.
        t.insert(t.end(), {b, b + 3, b + 2, b, b + 2, b + 1});
      }
      SceneObject& water = Map().runtime->Get<SceneManager>().ActiveScene().CreateObject("Water", &terrain);
      water.SetLocalPosition({0, -1, 0});
      water.AddComponent<MeshFilter>().SetSharedMesh(AssetRef<Mesh>(std::make_shared<Mesh>(v, t)));
    }
    // The last quad of the last mesh, on a cell with the water bit: every group of every mesh is tried.
    const float x0 = 256 + 39 * 6 + 3 + 0.25f;
    const float z0 = 256 + 24 * 10 + 0.25f;
    return Vec3{x0, 0, z0};
  }();
  float h = 0;
  const bool found = Map().plain->TryGetWaterHeight(point, h);
  // Reports 1 when the timed query really finds water, and 0 when it times a miss.
  state.counters["found"] = found ? 1 : 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Map().plain->TryGetWaterHeight(point, h));
  }
}
BENCHMARK(BM_WaterHeight4Meshes)->Unit(benchmark::kMicrosecond);

// Makes the stream for a side on the first request only. Map entries do not move when others are
// added, so the returned reference stays valid.
const std::string& MaskStream(int64_t side) {
  static std::map<int64_t, std::string> streams;
  auto [it, added] = streams.try_emplace(side);
  if (added) it->second = ServerMask(static_cast<int32_t>(side), 21);
  return it->second;
}

void BM_ServerMaskDecode(benchmark::State& state) {
  Map();
  const std::string& bytes = MaskStream(state.range(0));
  // Two assets with equal bytes take turns, so no call is given the same asset as the call before
  // it.
  const AssetRef<TextAsset> assets[2] = {Text(bytes), Text(bytes)};
  int next = 0;
  for (auto _ : state) {
    Map().plain->AlignOnlineRegion({0, 0}, assets[next]);
    next ^= 1;
  }
  // Counts decoded cells at one byte each: 4,194,304 for a side of 2048.
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_ServerMaskDecode)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// zlib alone: the same gzip stream inflated into a new buffer of the final size.
void BM_ServerMaskRawInflate(benchmark::State& state) {
  const std::string& bytes = MaskStream(state.range(0));
  const auto cells = static_cast<size_t>(state.range(0) * state.range(0));
  for (auto _ : state) {
    // Without parentheses the array is left uninitialised, so no clearing is timed.
    std::unique_ptr<uint8_t[]> out(new uint8_t[cells]);
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header.
    inflateInit2(&stream, 16 + MAX_WBITS);
    // The gzip data starts 12 bytes in, so the pointer and the length both skip them. The
    // const_cast is for zlib's pointer type; inflate does not write to its input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + 12));
    stream.avail_in = static_cast<uInt>(bytes.size() - 12);
    stream.next_out = out.get();
    stream.avail_out = static_cast<uInt>(cells);
    const int status = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    // Z_FINISH has to complete the stream in this one call. Any other status means bad data or a
    // size other than side × side, and the timing would be worthless. inflateEnd has already freed
    // the state by then.
    if (status != Z_STREAM_END) std::abort();
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_ServerMaskRawInflate)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

struct CameraCast {
  Vec3 pivot;
  Vec3 direction;
  float distance;
};

// Casts as the player's camera makes them: from a pivot `lift` above the ground along the walk, back along a yaw
// and a pitch of 8 to 75 degrees, 5.4 to 35 units long.
std::vector<CameraCast> CameraCasts(float lift) {
  std::vector<CameraCast> casts;
  std::mt19937 random(19);
  std::uniform_real_distribution<float> yaw(0, 360), pitch(8, 75), distance(5.4f, 35);
  const auto points = PathPoints();
  for (size_t i = 0; i < 1 << 12; ++i) {
    // Takes every 16th point, 0.8 units apart along the walk. The last index is 4095 × 16 =
    // 65,520, so the casts span the whole walk without wrapping.
    Vec3 pivot = points[(i * 16) % points.size()];
    float ground = 0;
    Map().plain->TryGetHeight(pivot, ground);
    pivot.y = ground + lift;
    // The pitch is applied first and the yaw second, so the tilt is about the camera's own side
    // axis at any yaw.
    const Quat rotation = Quat::AngleAxis(yaw(random), Vec3::Up()) * Quat::AngleAxis(pitch(random), Vec3::Right());
    casts.push_back({pivot, rotation * Vec3::Back(), distance(random)});
  }
  return casts;
}

void SphereCasts(benchmark::State& state, const std::vector<CameraCast>& casts) {
  Map().AddCrates();
  // Made after the crates are in the scene, and outside the timed loop.
  const PhysicsWorld world(Map().runtime->Get<SceneManager>().ActiveScene());
  const LayerMask everyLayerButTwo = ~LayerMask::Of(2);
  size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    const CameraCast& cast = casts[i];
    const auto hit = world.SphereCast(cast.pivot, 0.22f, cast.direction, cast.distance, everyLayerButTwo,
                                      Triggers::Ignore);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
    i = (i + 1) & (casts.size() - 1);
  }
  // The share of casts that hit, from 0 to 1. It helps to read the time, since a cast that hits
  // can stop early.
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

// On the bench map's rough ground (up to 5 units between neighbouring samples) most casts meet it soon.
void BM_CameraSphereCastFromThePivot(benchmark::State& state) {
  static const auto casts = CameraCasts(1);
  SphereCasts(state, casts);
}
BENCHMARK(BM_CameraSphereCastFromThePivot)->Unit(benchmark::kMicrosecond);

// Above the highest ground: the casts run their whole length over the height fields' blocks.
void BM_CameraSphereCastOverClearGround(benchmark::State& state) {
  // Same seed and walk as with a lift of 1, so only the pivot heights differ between the two
  // benchmarks.
  static const auto casts = CameraCasts(6);
  SphereCasts(state, casts);
}
BENCHMARK(BM_CameraSphereCastOverClearGround)->Unit(benchmark::kMicrosecond);

}  // namespace
