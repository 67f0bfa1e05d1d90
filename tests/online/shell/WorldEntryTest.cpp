// World entry on the panel's own world side: the profile check, the catalog's map for the position (aligned
// here, travelled to elsewhere, or missing), the placement and its fallback, and what a full entry leaves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldPanelFixture.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "world/MobileControls.h"

namespace Kelvox::Network::Testing {
namespace {

// Checks what the online panel does when it is handed a session and a start position. Each test
// builds the scene first, because BuildScene restarts the runtime, then writes a catalog or
// registers a scene if the case needs one, and last hands over the session, mostly through Enter.
// The outcome is read from the panel, the walker, the status label and the session's shared state,
// which the fixture still holds after the panel has given the session up.
constexpr const char* Elsewhere = "kelvox_map_elsewhere";

class WorldEntryTest : public WorldPanelFixture {
 protected:
  // Catalog rows as (name, x, y, width, height).
  struct Row {
    std::string name;
    int32_t x, y, width, height;
  };
  void WriteCatalog(const std::vector<Row>& rows) {
    json maps = json::array();
    for (const Row& row : rows) {
      maps.push_back({{"name", row.name}, {"x", row.x}, {"y", row.y}, {"width", row.width}, {"height", row.height}});
    }
    WriteJsonResource("KelvoxWorlds/catalog", {{"maps", maps}});
    // World travel keeps state outside the fixture, so it is reset once the new catalog is
    // written; what it held before would otherwise carry over into this test.
    OnlineWorldTravel::ResetForTests();
  }
  // A scene world travel can load, holding nothing.
  void AddLoadableScene(const std::string& name) {
    // The builder adds no objects, since travel only needs a scene that can be opened. The listed
    // name carries the suffix, so Elsewhere is registered as "kelvox_map_elsewhere.scene".
    Scenes().RegisterBuilder("plain", [](Platform::Scene&, const json&) {});
    Scenes().AddBuildScene(name + ".scene", "plain");
  }
  bool PanelShown() { return Named("online-panel").Displayed(); }
  std::string Status() { return Named<Platform::Label>("online-status").Text(); }
};

TEST_F(WorldEntryTest, AFullEntryPlacesThePlayerAndLetsTheSessionSendOnlyWhatComesAfter) {
  BuildScene(false);
  // Queued while the world loads: SetWorldReady drops it.
  session->Chat(0, "queued while loading");
  Enter();
  EXPECT_TRUE(panel->InWorld());
  EXPECT_EQ(panel->OwnVid(), OwnVid);
  EXPECT_EQ(map->ToServer(walker->Object().Position()), (Platform::Vec2Int{StartX, StartY}));
  EXPECT_TRUE(walker->Online());
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(Named<Platform::Button>("online-toggle").Text(), "Deconectare");
  // SentChat empties the queue as it reads, so the second read below sees only what was queued
  // after this one.
  EXPECT_TRUE(SentChat().empty()) << "a command queued before the world was ready went out";
  session->Chat(0, "after entry");
  EXPECT_EQ(SentChat(), std::vector<std::string>{"after entry"});
}

TEST_F(WorldEntryTest, ACatalogRowOfThisSceneAlignsTheServerRegionBeforeThePlacement) {
  BuildScene(false);
  // Only the aligned origin puts this point on the 512 × 512 ground.
  WriteCatalog({{PanelScene::MapName, 1000000, 2000000, 51200, 51200}});
  // The server point becomes (1012800, 2025600). Less the row's origin that is (12800, 25600), and
  // at 100 server units to one scene unit (51200 over 512) the walker stands at x 128, z 256.
  Position position = StartPosition();
  position.X = 1000000 + StartX;
  position.Y = 2000000 + StartY;
  Enter(position);
  ASSERT_TRUE(panel->InWorld()) << Status();
  EXPECT_NEAR(walker->Object().Position().x, 128, 0.01);
  EXPECT_NEAR(walker->Object().Position().z, 256, 0.01);
}

// One row of the table below: what the entry is given, then what it must end in. The name becomes
// the test's suffix.
struct Refusal {
  const char* name;
  uint16_t race;
  int32_t mapIndex;
  const char* mapName;
  // Off this scene's ground.
  bool offTheMap;
  // The catalog lists Elsewhere in each case; this decides only whether its scene can be opened,
  // which separates a known map from a reachable one.
  bool elsewhereLoadable;
  // Travel begins: the session goes to the carrier and the status says the map loads.
  bool travels;
  const char* status;
};

class WorldEntryRefusalTest : public WorldEntryTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(WorldEntryRefusalTest, EndsInTravelOrTheRightTextWithNoPanelLeft) {
  const Refusal& refusal = GetParam();
  BuildScene(false);
  // This scene's row covers 51200 units from zero, so a point at 900000 lies outside it but inside
  // the far larger Elsewhere row.
  WriteCatalog({{PanelScene::MapName, 0, 0, 51200, 51200}, {Elsewhere, 0, 0, 100000000, 100000000}});
  if (refusal.elsewhereLoadable) AddLoadableScene(Elsewhere);
  Position position = StartPosition(refusal.race);
  position.MapIndex = refusal.mapIndex;
  position.MapName = refusal.mapName;
  if (refusal.offTheMap) position.X = position.Y = 900000;
  Enter(position);

  EXPECT_FALSE(panel->InWorld());
  EXPECT_EQ(Status(), refusal.status);
  EXPECT_FALSE(walker->Online());
  // The panel's session is null in both branches, so the stopped flag is what tells a handover
  // from an ended session.
  if (refusal.travels) {
    EXPECT_EQ(panel->Session(), nullptr) << "the carrier holds the session now";
    EXPECT_FALSE(shared->stopped.load()) << "a travelling session is handed on, not stopped";
    EXPECT_TRUE(walker->Paused());
  } else {
    EXPECT_EQ(panel->Session(), nullptr);
    EXPECT_TRUE(shared->stopped.load()) << "a refused entry ends the session";
    EXPECT_TRUE(PanelShown());
  }
}

constexpr const char* MapText = "Harta cerută de server nu este disponibilă în acest client.";
constexpr const char* Loading = "Se încarcă harta…";

// The rows differ in few fields so that each shows one rule. A point off the ground with map index
// 0 is looked up in the other rows and travels if that scene loads. The same point with index 7
// and this scene's own name is refused, although Elsewhere covers it and is loadable. Names must
// be unique and made of characters GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(
    Table, WorldEntryRefusalTest,
    ::testing::Values(
        Refusal{"RaceWithoutProfile", 3, 0, "", false, true, false, "Clasa acestui personaj nu este încă disponibilă."},
        Refusal{"AnotherScenesMap", 0, 7, Elsewhere, false, true, true, Loading},
        Refusal{"AnotherScenesMapThatCannotLoad", 0, 7, Elsewhere, false, false, false, MapText},
        Refusal{"OffThisMapFoundElsewhere", 0, 0, "", true, true, true, Loading},
        Refusal{"OffThisMapNowhereLoadable", 0, 0, "", true, false, false, MapText},
        Refusal{"OffThisMapWithAMapIndex", 0, 7, PanelScene::MapName, true, true, false, MapText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldEntryTest, WithoutAWalkerTheWorldCannotBeEntered) {
  BuildScene(false);
  // As a scene without a player: the panel was given none.
  auto& object = Scenes().CreateObject("Bare");
  // This second panel gets the same root, map, picker and session as the fixture's own, so the
  // null walker is the one thing it lacks. The fixture's panel is never handed the session here,
  // so the stop comes from this one.
  auto& bare = object.AddComponent<OnlinePanel>();
  bare.SetPanels(panels);
  bare.Initialize(Root(), map, nullptr, *picker);
  bare.AdoptWorldSession(session, StartPosition(), "Wanderer", 7, "id");
  EXPECT_FALSE(bare.InWorld());
  EXPECT_TRUE(shared->stopped.load());
  EXPECT_EQ(Status(), MapText);
}

TEST_F(WorldEntryTest, TouchEntryTurnsTheTouchControlsToTheWorld) {
  BuildScene(true);
  ASSERT_NE(picker->TouchControls(), nullptr);
  Enter();
  EXPECT_TRUE(picker->TouchControls()->InWorld());
  panel->ClearWorld();
  EXPECT_FALSE(picker->TouchControls()->InWorld());
}

}  // namespace
}  // namespace Kelvox::Network::Testing
