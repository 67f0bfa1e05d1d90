/*
 * Pins down the answers a map gives about a point: walkable, protected, ground height, deck
 * height, water height, and conversion to and from server coordinates. WorldMapTest writes masks
 * and a deck layout into a pack, then configures four sectors over them, and its tests probe
 * points chosen to hit particular cells. Masks and decks are read at the first query rather than
 * in Configure, so faults surface there. The parameterised suites show the two kinds of failure: a
 * bad server mask raises at each query until replaced, while a bad sector raises once and leaves
 * the sectors before it in use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Error.h"
#include "platform/render/MeshFilter.h"
#include "world/MapFixture.h"

namespace Kelvox::World::Testing {
namespace {

using json = nlohmann::json;

// Returns nine numbers per triangle, x, y, z for each corner, split along the diagonal x + z = 0.
// With half = 0.5 the downward second triangle covers the side where x + z > 0. Reversing the
// order of its corners flips its normal to -y, which lets a test check that decks accept either
// winding.
json Square(float half, bool secondDown) {
  // Two triangles of a flat square; the second is wound downward when asked.
  const json up1 = {-half, 0, -half, -half, 0, half, half, 0, -half};
  const json second = secondDown ? json{half, 0, -half, half, 0, half, -half, 0, half}
                                 : json{half, 0, -half, -half, 0, half, half, 0, half};
  json vertices = up1;
  for (const auto& v : second) vertices.push_back(v);
  return vertices;
}

// The surface is an index into the layout's surfaces array and is not checked here, so a test can
// write one that does not exist.
json Placement(int surface, Vec3 at, float yaw, float pitch, float roll) {
  return {{"surface", surface}, {"x", at.x}, {"y", at.y}, {"z", at.z}, {"yaw", yaw}, {"pitch", pitch}, {"roll", roll}};
}

// Sectors of 4 units: (0, 0), (1, 0) and (-1, 0) with masks, (0, 1) without; a server mask of 8 × 16 cells over
// x in [0, 4), z in [0, 8); a plank deck at height 5 over x in [5.5, 6.5], z in [1.5, 2.5].
class WorldMapTest : public MapFixture {
 protected:
  WorldMapTest() {
    // Cells are half a unit wide and stored row by row along x, so the index is column + row * 8.
    // Index 4 covers x in [2, 2.5), z in [0, 0.5); index 2 + 10 * 8 is column 2, row 10, covering
    // x in [1, 1.5), z in [5, 5.5). The test points below are picked to fall inside these cells.
    std::vector<uint8_t> server(8 * 16, 0);
    server[4] = 0x80;
    server[5] = 0x01;
    server[6] = 0x04;
    server[2 + 10 * 8] = 0x01;
    AdoptCore([&](Platform::PackWriter& w) {
      // Sector cells are 1/64 unit wide and counted from the sector's own corner. Cell (64, 64) of
      // sector (1, 0) is therefore world (5, 1), and cell (192, 64) of sector (-1, 0) is world
      // (-1, 1). The value 0x05 sets 0x01 and 0x04 together at (1, 1), where the server mask must
      // override both.
      w.AddText("masks/s00", SectorMask().Set(64, 64, 0x05).bytes);
      w.AddText("masks/s10",
                SectorMask().Set(64, 64, 0x01).Set(128, 128, 0x02).Set(192, 192, 0x02).Set(0, 64, 0x04).bytes);
      w.AddText("masks/sm10", SectorMask().Set(192, 64, 0x01).bytes);
      w.AddText("masks/server", ServerMaskBytes(8, 16, server));
      w.AddText("masks/other", ServerMaskBytes(8, 16, std::vector<uint8_t>(8 * 16, 0x80)));
      w.AddText("masks/bad", "KVAX" + std::string(20, '\0'));
      // Only the first three placements can become decks. Surface 7 does not exist and surface 2
      // has two numbers, too few for a triangle; both must be skipped without costing the others.
      const json layout = {
          {"surfaces",
           {{{"name", "plank"}, {"vertices", Square(0.5f, true)}},
            {{"name", "ramp"}, {"vertices", Square(2, false)}},
            {{"name", "nothing"}, {"vertices", {1, 2}}}}},
          {"placements",
           {Placement(0, {6, 5, 2}, 0, 0, 0), Placement(1, {100, 10, 100}, 30, 0, 0),
            Placement(1, {200, 10, 200}, 0, 30, 0), Placement(7, {0, 0, 0}, 0, 0, 0),
            Placement(2, {0, 0, 0}, 0, 0, 0)}}};
      w.AddText("BridgeHeights/kelvox_map_test", layout.dump());
    });
    MakeMap();
    std::vector<WorldMap::Sector> sectors;
    sectors.push_back(MakeSector({0, 0}, 4, 2, "masks/s00"));
    sectors.push_back(MakeSector({1, 0}, 4, 0, "masks/s10"));
    sectors.push_back(MakeSector({-1, 0}, 4, 0, "masks/sm10"));
    sectors.push_back(MakeSector({0, 1}, 4, 0));
    map_->Configure("kelvox_map_test", {1000, 2000}, 4, std::move(sectors), Text("masks/server"));
  }
};

// A point needs a sector first. Inside the server mask its cell decides and the sector's 0x01 is
// ignored; outside, the sector's 0x01 blocks. Water blocks too, unless the point is close to a
// deck: the cases put the limit between 0.54 and 0.56 below it and between 0.79 and 0.81 above it.
// The point's y matters only for that comparison in these cases.
TEST_F(WorldMapTest, CanWalkFollowsThePrecedenceOfBlockSectorServerAndWater) {
  struct Case {
    const char* what;
    Vec3 point;
    bool walkable;
  } cases[] = {
      {"plain ground in the server mask", {3.2f, 0, 3.2f}, true},
      {"no sector", {20, 0, 20}, false},
      {"server bit 0x80", {2.2f, 0, 0.2f}, false},
      {"server bit 0x01", {2.7f, 0, 0.2f}, false},
      {"sector 0x01 inside the server mask", {1, 0, 1}, true},
      {"sector 0x01 outside the server mask", {5, 0, 1}, false},
      {"water on the deck", {6, 5, 2}, true},
      {"water 0.54 below the deck", {6, 4.46f, 2}, true},
      {"water 0.56 below the deck", {6, 4.44f, 2}, false},
      {"water 0.79 above the deck", {6, 5.79f, 2}, true},
      {"water 0.81 above the deck", {6, 5.81f, 2}, false},
      {"water away from decks", {7, 0, 3}, false},
      {"negative x: the sector below zero, blocked cell", {-1, 0, 1}, false},
      {"negative x: the sector below zero, open cell", {-3, 0, 1}, true},
      {"border: the higher sector's first cell", {4, 0, 1}, true},
      {"sector without mask", {1, 0, 7}, true},
      {"sector without mask, server 0x01", {1.2f, 0, 5.2f}, false},
      {"not finite", {std::nanf(""), 0, 1}, false},
      {"infinite", {1, 0, std::numeric_limits<float>::infinity()}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(map_->CanWalk(c.point), c.walkable) << c.what;

  // The callback can block ground that the masks leave open, and clearing it restores the earlier
  // answer, so its result must not be cached.
  map_->DynamicWalkBlock = [](Vec3 p) { return p.x > 3 && p.x < 3.5f; };
  EXPECT_FALSE(map_->CanWalk({3.2f, 0, 3.2f}));
  EXPECT_TRUE(map_->CanWalk({3.7f, 0, 3.2f}));
  map_->DynamicWalkBlock = nullptr;
  EXPECT_TRUE(map_->CanWalk({3.2f, 0, 3.2f}));
}

// The server cell replaces the sector cell rather than adding to it. At (1, 1) the sector has 0x04
// but the server cell is 0, so the point is not protected; at (4, 1), just past the server mask,
// the sector's 0x04 counts.
TEST_F(WorldMapTest, SafeZonesComeFromTheServerCellInsideTheMaskElseTheSectorCell) {
  struct Case {
    const char* what;
    Vec3 point;
    bool safe;
  } cases[] = {
      {"server 0x04", {3.2f, 0, 0.2f}, true},
      {"sector 0x04 inside the server mask does not count", {1, 0, 1}, false},
      {"sector 0x04 outside the server mask", {4, 0, 1}, true},
      {"sector without mask", {1, 0, 7}, false},
      {"no sector", {-20, 0, 1}, false},
      {"not finite", {std::nanf(""), 0, 0.2f}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(map_->IsCombatProtected(c.point), c.safe) << c.what;
}

TEST_F(WorldMapTest, HeightsAreTheTerrainSampleAndItsObjectRaisedToTheHighestDeck) {
  struct Case {
    const char* what;
    Vec3 point;
    bool found;
    float height;
  } cases[] = {
      {"terrain at y 2, sampled 1", {1, 0, 1}, true, 3},
      {"terrain at y 0, sampled 1", {7, 0, 3}, true, 1},
      {"the deck over it", {6, 0, 2}, true, 5},
      {"the deck's downward half, turned up", {6.3f, 0, 2.3f}, true, 5},
      {"no sector", {20, 0, 20}, false, 0},
      {"not finite", {std::nanf(""), 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    // Starts at -1 to show that a failed query also writes the height, as 0.
    float height = -1;
    EXPECT_EQ(map_->TryGetHeight(c.point, height), c.found) << c.what;
    EXPECT_NEAR(height, c.height, 1e-4) << c.what;
  }
  // The deck's bounds hold on all four sides; just outside there is none.
  for (const Vec3 edge : {Vec3{5.5f, 0, 2}, Vec3{6.5f, 0, 2}, Vec3{6, 0, 1.5f}, Vec3{6, 0, 2.5f}}) {
    float height = 0;
    EXPECT_TRUE(map_->TryGetBridgeHeight(edge, height)) << edge.x << "," << edge.z;
    EXPECT_NEAR(height, 5, 1e-4);
  }
  float height = 1;
  EXPECT_FALSE(map_->TryGetBridgeHeight({6.6f, 0, 2}, height));
  EXPECT_EQ(height, 0);
  // Yaw turns about forward, negated: one unit along +x on the deck yawed 30 lies tan 30 lower.
  ASSERT_TRUE(map_->TryGetBridgeHeight({101, 0, 100}, height));
  EXPECT_NEAR(height, 10 - std::tan(std::numbers::pi_v<float> / 6), 1e-4);
  // Pitch turns about right: one unit along +z on the deck pitched 30 lies tan 30 lower.
  ASSERT_TRUE(map_->TryGetBridgeHeight({200, 0, 201}, height));
  EXPECT_NEAR(height, 10 - std::tan(std::numbers::pi_v<float> / 6), 1e-4);
  ASSERT_TRUE(map_->TryGetBridgeHeight({200, 0, 199}, height));
  EXPECT_NEAR(height, 10 + std::tan(std::numbers::pi_v<float> / 6), 1e-4);

  ASSERT_NE(map_->Decks(), nullptr);
  // Two of the five placements were dropped, which leaves the plank and the two ramps.
  EXPECT_EQ(map_->Decks()->DeckCount(), 3u);
  Platform::SceneObject* deck = mapObject_->FindChild("Bridge deck · plank");
  ASSERT_NE(deck, nullptr);
  EXPECT_EQ(deck->Layer(), 2);
  EXPECT_EQ(map_->Decks()->Meshes()[0]->Name(), "plank original walkable surface");
  EXPECT_TRUE(log_.Contains("kelvox_map_test"));
}

// The point's sector cell must carry the water bit before meshes are considered. Local heights are
// moved by the object's y of -1: 0.5 becomes -0.5 and 0.2 becomes -0.8. At (6, 2) both quads hold
// the point and the first wins, though at (7, 3) only the larger second one does.
TEST_F(WorldMapTest, WaterHeightIsTheFirstQuadOfAWaterMeshUnderTheSectorTerrain) {
  const Platform::Terrain* terrain = map_->Sectors()[1].terrain.Get();
  // Each quad adds four vertices and two triangles, in the order of the corners given. That order
  // matters because the first matching quad supplies the height.
  auto quads = [](std::vector<std::pair<Vec3, Vec3>> corners) {
    std::vector<Vec3> v;
    std::vector<uint32_t> t;
    for (const auto& [lo, hi] : corners) {
      const auto base = static_cast<uint32_t>(v.size());
      v.insert(v.end(), {lo, {hi.x, lo.y, lo.z}, hi, {lo.x, lo.y, hi.z}});
      t.insert(t.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
    }
    return Platform::AssetRef<Platform::Mesh>(std::make_shared<Platform::Mesh>(v, t));
  };
  auto addMesh = [&](const char* name, Platform::SceneObject* parent, Platform::AssetRef<Platform::Mesh> mesh) {
    Platform::SceneObject& object = Scenes().ActiveScene().CreateObject(name, parent);
    object.SetPosition({4, -1, 0});
    object.AddComponent<Platform::MeshFilter>().SetSharedMesh(std::move(mesh));
  };
  const auto pond = quads({{{1.5f, 0.5f, 1.5f}, {2.5f, 0.5f, 2.5f}}, {{0, 0.2f, 0}, {4, 0.2f, 4}}});
  // Two decoys come first: a mesh under the right terrain with another name, and one named Water
  // under an unrelated object. Accepting either would give a height of 2 or 3 instead.
  addMesh("Pond", &terrain->Object(), quads({{{0, 3, 0}, {4, 3, 4}}}));
  addMesh("Water", &Scenes().CreateObject("elsewhere"), quads({{{0, 4, 0}, {4, 4, 4}}}));
  addMesh("Water", &terrain->Object(), pond);
  struct Case {
    const char* what;
    Vec3 point;
    bool found;
    float height;
  } cases[] = {
      {"the first group that holds the point", {6, 0, 2}, true, -0.5f},
      {"the second group", {7, 0, 3}, true, -0.8f},
      {"no water bit", {5, 0, 1}, false, 0},
      {"sector without mask", {1, 0, 7}, false, 0},
  };
  for (const Case& c : cases) {
    float height = 9;
    EXPECT_EQ(map_->TryGetWaterHeight(c.point, height), c.found) << c.what;
    EXPECT_NEAR(height, c.height, 1e-5) << c.what;
  }
}

// One world unit is 100 server units, with world z mapped to server y: 1000 + 0.5 * 100 = 1050 and
// 2000 - 0.25 * 100 = 1975. The values 0.125 and 0.375 scale to exactly 12.5 and 37.5, which round
// to the even 12 and 38. Results beyond the integer range stop at its ends, and NaN with an origin
// of 0 gives 0.
TEST_F(WorldMapTest, ConversionsRoundHalfToEvenInSinglePrecisionAndSaturate) {
  struct Case {
    Vec2Int origin;
    Vec3 world;
    Vec2Int server;
  } cases[] = {
      {{1000, 2000}, {0.5f, 0, -0.25f}, {1050, 1975}},
      {{0, 0}, {0.125f, 0, 0.375f}, {12, 38}},
      {{0, 0}, {-0.125f, 0, -0.375f}, {-12, -38}},
      {{INT32_MAX, INT32_MIN}, {1, 0, -1}, {INT32_MAX, INT32_MIN}},
      {{0, 5}, {std::nanf(""), 0, std::numeric_limits<float>::infinity()}, {0, INT32_MAX}},
      {{0, 0}, {-3e38f, 0, 3e38f}, {INT32_MIN, INT32_MAX}},
  };
  for (const Case& c : cases) {
    map_->AlignOnlineRegion(c.origin, {});
    EXPECT_EQ(map_->ToServer(c.world), c.server) << c.world.x << "," << c.world.z;
  }
  map_->AlignOnlineRegion({1000, 2000}, {});
  const Vec3 back = map_->ToWorld({1050, 1975});
  EXPECT_FLOAT_EQ(back.x, 0.5f);
  EXPECT_FLOAT_EQ(back.y, 0);
  EXPECT_FLOAT_EQ(back.z, -0.25f);
  map_->AlignOnlineRegion({INT32_MAX, INT32_MIN}, {});
  // The difference INT32_MIN - INT32_MAX is -4294967295, which does not fit in 32 bits, so it has
  // to be taken in a wider type. Neighbouring floats near 43 million are 4 apart, hence the
  // tolerance of 10.
  const Vec3 far = map_->ToWorld({INT32_MIN, INT32_MAX});
  EXPECT_NEAR(far.x, -42949672.95f, 10);
  EXPECT_NEAR(far.z, 42949672.95f, 10);
  float height = 0;
  EXPECT_FALSE(map_->TryGetHeight(far, height));
}

// Every cell of masks/other is 0x80, so whether (3.2, 3.2) is walkable tells which asset is in
// use.
TEST_F(WorldMapTest, AlignOnlineRegionReadsOnlyADifferentAsset) {
  // Before the first query: the new asset is read then.
  map_->AlignOnlineRegion({1, 2}, Text("masks/other"));
  EXPECT_EQ(map_->ServerOrigin(), (Vec2Int{1, 2}));
  EXPECT_FALSE(map_->CanWalk({3.2f, 0, 3.2f}));
  // Null, or the asset in use: only the origin changes.
  map_->AlignOnlineRegion({3, 4}, {});
  map_->AlignOnlineRegion({5, 6}, Text("masks/other"));
  EXPECT_EQ(map_->ServerOrigin(), (Vec2Int{5, 6}));
  EXPECT_TRUE(map_->HasServerMask());
  EXPECT_FALSE(map_->CanWalk({3.2f, 0, 3.2f}));
  // After it: read at once.
  map_->AlignOnlineRegion({7, 8}, Text("masks/server"));
  EXPECT_TRUE(map_->CanWalk({3.2f, 0, 3.2f}));
  // A bad one raises and the cells in use stay.
  ExpectMapError([&] { map_->AlignOnlineRegion({9, 9}, Text("masks/bad")); });
  // The origin is updated even though reading the mask raised; only the cells are kept from
  // before.
  EXPECT_EQ(map_->ServerOrigin(), (Vec2Int{9, 9}));
  EXPECT_TRUE(map_->CanWalk({3.2f, 0, 3.2f}));
  EXPECT_FALSE(map_->CanWalk({2.2f, 0, 0.2f}));
  map_->AlignOnlineRegion({9, 9}, Text("masks/other"));
  EXPECT_FALSE(map_->CanWalk({3.2f, 0, 3.2f}));
}

// Effects are active in the observer's sector and its neighbours: x = 9 with sectors of 4 lies in
// sector 2, so roots 1 to 3 are on. The sector without a root must not disturb the others.
TEST_F(WorldMapTest, SectorEffectsFollowTheObserversBlockAndAreWrittenOnlyOnAChange) {
  std::vector<WorldMap::Sector> sectors;
  std::vector<Platform::SceneObject*> roots;
  for (int x = 0; x < 4; ++x) {
    WorldMap::Sector sector = MakeSector({x, 0}, 4, 0);
    roots.push_back(&Scenes().CreateObject("effects " + std::to_string(x)));
    sector.effects = Platform::Ref(roots.back());
    sectors.push_back(std::move(sector));
  }
  sectors.push_back(MakeSector({4, 0}, 4, 0));  // no effects root
  map_->Configure("kelvox_map_test", {}, 4, std::move(sectors), {});
  Platform::SceneObject& observer = Scenes().CreateObject("observer");
  map_->ConfigureEffectObserver(&observer);
  auto active = [&] {
    std::vector<bool> states;
    for (const auto* root : roots) states.push_back(root->ActiveInHierarchy());
    return states;
  };
  observer.SetPosition({1, 0, 1});
  Frames(1);
  EXPECT_EQ(active(), (std::vector<bool>{true, true, false, false}));
  observer.SetPosition({9, 0, 3});
  Frames(1);
  EXPECT_EQ(active(), (std::vector<bool>{false, true, true, true}));
  // Staying in the sector writes nothing: a root switched by hand stays as it is.
  roots[3]->SetActive(false);
  observer.SetPosition({11, 0, 1});
  Frames(1);
  EXPECT_EQ(active(), (std::vector<bool>{false, true, true, false}));
  // x = -1 is in sector -1, which the map does not have. The block is still centred there, so its
  // neighbour 0 comes on; rounding towards zero would also light root 1.
  observer.SetPosition({-1, 0, 1});
  Frames(1);
  EXPECT_EQ(active(), (std::vector<bool>{true, false, false, false}));
}

struct MaskFault {
  const char* what;
  std::string bytes;
};

class ServerMaskFaultTest : public MapFixture, public ::testing::WithParamInterface<MaskFault> {};

// A failed server mask is not remembered as read, so each query tries again and raises again, and
// no decks are built meanwhile. Replacing the asset is enough to recover; Configure need not be
// called again.
TEST_P(ServerMaskFaultTest, RaisesTheMapErrorFromTheFirstQueryAndAgainFromTheNext) {
  AdoptCore([&](Platform::PackWriter& w) {
    w.AddText("masks/server", GetParam().bytes);
    w.AddText("BridgeHeights/kelvox_map_test", R"({"surfaces": [], "placements": []})");
  });
  MakeMap();
  std::vector<WorldMap::Sector> sectors;
  sectors.push_back(MakeSector({0, 0}, 4, 0));
  map_->Configure("kelvox_map_test", {}, 4, std::move(sectors), Text("masks/server"));
  float height = 0;
  ExpectMapError([&] { map_->CanWalk({1, 0, 1}); });
  ExpectMapError([&] { map_->TryGetHeight({1, 0, 1}, height); });
  ExpectMapError([&] { map_->IsCombatProtected({1, 0, 1}); });
  EXPECT_EQ(map_->Decks(), nullptr);
  // Another asset is read afresh.
  AdoptCore([&](Platform::PackWriter& w) { w.AddText("masks/fine", ServerMaskBytes(2, 2, {0, 1, 0, 0})); },
            "fine.pack");
  map_->AlignOnlineRegion({}, Text("masks/fine"));
  EXPECT_TRUE(map_->CanWalk({0.2f, 0, 0.2f}));
  EXPECT_FALSE(map_->CanWalk({0.7f, 0, 0.2f}));
}

std::vector<uint8_t> Cells(size_t n) { return std::vector<uint8_t>(n, 0); }

// The header takes 12 bytes: magic, width and height. 65536 * 65536 is 2^32, which wraps to 0 in
// 32 bits and would then pass a size check. 40000 * 40000 is 1.6 billion and fits in an int, so
// that case must fail on the few cells the stream really holds. The truncated case keeps 8 bytes
// of stream after the header. Literals containing zero bytes need their explicit length.
INSTANTIATE_TEST_SUITE_P(
    Faults, ServerMaskFaultTest,
    ::testing::Values(
        MaskFault{"bad magic", ServerMaskBytes(2, 2, Cells(4), "KVAX")},
        MaskFault{"negative width", ServerMaskBytes(-2, 2, Cells(4))},
        MaskFault{"negative height", ServerMaskBytes(2, -2, Cells(4))},
        MaskFault{"overflow", ServerMaskBytes(65536, 65536, Cells(4))},
        MaskFault{"too few cells", ServerMaskBytes(4, 4, Cells(15))},
        MaskFault{"huge size, tiny stream", ServerMaskBytes(40000, 40000, Cells(4))},
        MaskFault{"truncated stream", ServerMaskBytes(64, 64, Cells(4096)).substr(0, 20)},
        MaskFault{"corrupt stream", ServerMaskBytes(2, 2, Cells(4)).substr(0, 12) + std::string(30, '\x5a')},
        MaskFault{"header only", std::string("KVAT\2\0\0\0\2\0\0\0", 12)},
        MaskFault{"shorter than the header", std::string("KVA")}),
    [](const auto& info) {
      // Test names may not contain spaces or punctuation, so "huge size, tiny stream" becomes
      // "huge_size__tiny_stream". Two faults must not reduce to the same name.
      std::string name;
      for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The surplus cells are all 0x01, so reading past the 2 × 1 mask would block the last point.
TEST_F(MapFixture, ExtraServerCellsAfterTheMaskAreIgnored) {
  AdoptCore([&](Platform::PackWriter& w) { w.AddText("masks/server", ServerMaskBytes(2, 1, {0, 1, 1, 1, 1})); });
  MakeMap();
  std::vector<WorldMap::Sector> sectors;
  sectors.push_back(MakeSector({0, 0}, 4, 0));
  map_->Configure("kelvox_map_test", {}, 4, std::move(sectors), Text("masks/server"));
  EXPECT_TRUE(map_->CanWalk({0.2f, 0, 0.2f}));
  EXPECT_FALSE(map_->CanWalk({0.7f, 0, 0.2f}));
  EXPECT_TRUE(map_->CanWalk({0.2f, 0, 0.7f}));  // row 1 lies outside a mask of height 1
}

struct SectorFault {
  const char* what;
  int faulty;  // which of the five sectors is bad
  bool duplicate;
};

class SectorFaultTest : public MapFixture, public ::testing::WithParamInterface<SectorFault> {};

// Only the first query raises. Later ones must answer without raising, from the sectors accepted
// before the fault: 0 and 1 here. Later valid sectors are dropped too, and the deck over sector 0
// is never built because loading stopped before the decks.
TEST_P(SectorFaultTest, SectorsBeforeTheFaultKeepAnsweringWithoutDecksAndNothingIsRetried) {
  AdoptCore([&](Platform::PackWriter& w) {
    w.AddText("masks/good", SectorMask().bytes);
    w.AddText("masks/short", std::string(WorldMap::SectorMaskSize - 1, '\0'));
    w.AddText("BridgeHeights/kelvox_map_test",
              json{{"surfaces", {{{"name", "plank"}, {"vertices", Square(0.5f, false)}}}},
                   {"placements", {Placement(0, {1, 0, 1}, 0, 0, 0)}}}
                  .dump());
  });
  MakeMap();
  std::vector<WorldMap::Sector> sectors;
  for (int x = 0; x < 5; ++x) {
    const bool bad = x == GetParam().faulty;
    // A duplicate repeats grid (0, 0) with a good mask, so the repeated position is its only
    // fault. The other case keeps its own grid and gets a mask one byte short.
    const int gx = bad && GetParam().duplicate ? 0 : x;
    sectors.push_back(MakeSector({gx, 0}, 4, 0, bad && !GetParam().duplicate ? "masks/short" : "masks/good"));
  }
  map_->Configure("kelvox_map_test", {}, 4, std::move(sectors), {});
  ExpectMapError([&] { map_->CanWalk({1, 0, 1}); });
  for (int x = 0; x < 5; ++x) {
    const bool answers = x < GetParam().faulty;
    EXPECT_EQ(map_->CanWalk({4.0f * x + 2, 0, 2}), answers) << x;
    float height = 0;
    EXPECT_EQ(map_->TryGetHeight({4.0f * x + 2, 0, 2}, height), answers) << x;
  }
  float height = 0;
  EXPECT_FALSE(map_->TryGetBridgeHeight({1, 0, 1}, height));
  EXPECT_EQ(map_->Decks(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Faults, SectorFaultTest,
                         ::testing::Values(SectorFault{"short third mask", 2, false},
                                           SectorFault{"duplicate third grid", 2, true}),
                         [](const auto& info) { return info.param.duplicate ? "Duplicate" : "ShortMask"; });

// Only the map's size is bad; the sector itself is made with 4. As with a sector fault, the first
// query raises and later ones simply fail. NaN needs its own case because it compares false with
// everything, so a test for size <= 0 alone would let it through. A new map per size keeps one
// failure from hiding the next.
TEST_F(MapFixture, ABadSectorSizeAnswersNothing) {
  for (const float size : {0.0f, -4.0f, std::nanf("")}) {
    MakeMap();
    std::vector<WorldMap::Sector> sectors;
    sectors.push_back(MakeSector({0, 0}, 4, 0));
    map_->Configure("kelvox_map_test", {}, size, std::move(sectors), {});
    ExpectMapError([&] { map_->CanWalk({1, 0, 1}); });
    float height = 0;
    EXPECT_FALSE(map_->TryGetHeight({1, 0, 1}, height)) << size;
    EXPECT_FALSE(map_->CanWalk({1, 0, 1})) << size;
  }
}

}  // namespace
}  // namespace Kelvox::World::Testing
