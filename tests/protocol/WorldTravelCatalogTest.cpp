/*
 * Tests how a main map list and three extra lists are read as JSON, joined into one catalog and
 * searched by point or by a server position. The fixture registers a source of in-memory texts, a
 * test fills in those texts, and the first load or lookup reads them. The catalog is kept in
 * static state, so it is reset before and after each test, and a text changed later has no effect
 * until the source signals a change.
 */
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "protocol/OnlineWorldTravel.h"
#include "protocol/support/TravelTestSource.h"

namespace Kelvox::Testing {
namespace {

using Network::OnlineWorldTravel;
using Network::Position;
using Platform::Vec2Int;
using MapEntry = OnlineWorldTravel::MapEntry;
using nlohmann::json;

// Used for rectangles whose far edge or area doesn't fit in 32 bits.
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

// Builds a complete, valid row. Tests of missing or wrong fields write their JSON by hand instead.
json Row(const std::string& name, int32_t x, int32_t y, int32_t width, int32_t height) {
  return {{"name", name}, {"collision", name + "_attr"}, {"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// The catalog is an object with the rows under "maps"; a bare array counts as malformed.
std::string CatalogText(const std::vector<json>& rows) { return json{{"maps", rows}}.dump(); }

// Keeps the catalog order, which the tests compare as well as the names.
std::vector<std::string> Names(const std::vector<MapEntry>& maps) {
  std::vector<std::string> names;
  for (const MapEntry& entry : maps) names.push_back(entry.name);
  return names;
}

// Turns a failed lookup into a text, so tables can state "(none)" as a result like any other name.
std::string NameOf(const std::optional<MapEntry>& entry) { return entry ? entry->name : "(none)"; }

// Members are set up before the constructor body and destroyed after the destructor body, so both
// resets run while the source is still registered, unless the test has dropped the registration
// itself.
class WorldTravelCatalogTest : public ::testing::Test {
 protected:
  WorldTravelCatalogTest() {
    Platform::Log::SetEchoToStderr(false);
    // Drops a catalog that an earlier test in the same process may have loaded.
    OnlineWorldTravel::ResetForTests();
  }
  ~WorldTravelCatalogTest() override {
    OnlineWorldTravel::ResetForTests();
    Platform::Log::SetEchoToStderr(true);
  }

  // Replaces the main text without signalling a change, so once the catalog is loaded a test must
  // also emit the signal to see the new rows.
  void Main(const std::vector<json>& rows) { source_->texts["KelvoxWorlds/catalog"] = CatalogText(rows); }

  // Keeps warnings only, in the order they were logged, so other log lines don't disturb exact
  // comparisons.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> lines;
    for (const Platform::LogLine& line : log_.Lines()) {
      if (line.level == Platform::LogLevel::Warning) lines.push_back(line.text);
    }
    return lines;
  }

  Platform::LogCapture log_;
  std::shared_ptr<TravelTestSource> source_ = std::make_shared<TravelTestSource>();
  // Must stay declared after source_, which it registers. Resetting it takes the source away
  // again.
  Platform::Subscription registration_ = Network::TravelContentSource::Register(source_);
};

// The texts are filled in the reverse of the expected order, and that order isn't alphabetical by
// key either, so the result can't come from the way they are stored.
TEST_F(WorldTravelCatalogTest, AppendsTheExtrasInTheirOrderAfterTheMainList) {
  source_->texts["KelvoxWorlds/additional_maps"] = CatalogText({Row("extra_c", 0, 0, 1, 1)});
  source_->texts["KelvoxWorlds/monkey_dungeons"] = CatalogText({Row("extra_a", 0, 0, 1, 1)});
  source_->texts["KelvoxWorlds/dungeon_routes"] = CatalogText({Row("extra_b", 0, 0, 1, 1)});
  Main({Row("main_1", 0, 0, 1, 1), Row("main_2", 0, 0, 1, 1)});

  EXPECT_EQ(Names(*OnlineWorldTravel::LoadMaps()),
            (std::vector<std::string>{"main_1", "main_2", "extra_a", "extra_b", "extra_c"}));
  EXPECT_EQ(Warnings(), std::vector<std::string>{});
}

TEST_F(WorldTravelCatalogTest, AMissingMainListStillTakesTheExtras) {
  source_->texts["KelvoxWorlds/dungeon_routes"] = CatalogText({Row("route", 0, 0, 1, 1)});
  EXPECT_EQ(Names(*OnlineWorldTravel::LoadMaps()), std::vector<std::string>{"route"});
}

TEST_F(WorldTravelCatalogTest, MalformedTextsCountAsMissingWithAWarningNamingThem) {
  Main({Row("kept", 0, 0, 1, 1)});
  // Three kinds of damage: text that breaks off, a root that isn't an object, and "maps" that
  // isn't an array. Each costs only its own list, and the main row is kept.
  source_->texts["KelvoxWorlds/monkey_dungeons"] = "{\"maps\": [";
  source_->texts["KelvoxWorlds/dungeon_routes"] = "[1, 2]";
  source_->texts["KelvoxWorlds/additional_maps"] = "{\"maps\": 3}";

  EXPECT_EQ(Names(*OnlineWorldTravel::LoadMaps()), std::vector<std::string>{"kept"});
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"Map catalog KelvoxWorlds/monkey_dungeons is not read: Json",
                                                  "Map catalog KelvoxWorlds/dungeon_routes is not read: Json",
                                                  "Map catalog KelvoxWorlds/additional_maps is not read: Json"}));
}

TEST_F(WorldTravelCatalogTest, RowsWithoutANameOrWithAFieldOfTheWrongKindAreSkipped) {
  // A name alone is enough, and unknown keys are ignored. A field that is present must have the
  // right kind, and 2147483648 is one more than a 32-bit integer can hold.
  source_->texts["KelvoxWorlds/catalog"] = R"({"maps": [
      {"name": "only_name"},
      {"x": 1, "y": 2, "width": 3, "height": 4},
      {"name": ""},
      {"name": 7},
      {"name": "text_x", "x": "12"},
      {"name": "fraction", "width": 1.5},
      {"name": "too_wide", "width": 2147483648},
      {"name": "text_collision", "collision": 4},
      "not a row",
      {"name": "full", "collision": "full_attr", "x": -5, "y": 6, "width": 7, "height": 8, "other": true}
  ]})";

  const std::shared_ptr<const std::vector<MapEntry>> maps = OnlineWorldTravel::LoadMaps();
  // Stops the test here on a wrong size, since the next lines index both entries.
  ASSERT_EQ(maps->size(), 2u);
  EXPECT_EQ((*maps)[0], (MapEntry{.name = "only_name"}));
  EXPECT_EQ((*maps)[1], (MapEntry{.name = "full", .collision = "full_attr", .x = -5, .y = 6, .width = 7, .height = 8}));
  // Ten rows less the two kept give 8, reported in one warning for the whole list.
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Map catalog KelvoxWorlds/catalog: 8 of 10 maps skipped, without a "
                                                 "name or with a field of the wrong kind."});
}

TEST_F(WorldTravelCatalogTest, IsReadOnceAndAgainAfterAContentChange) {
  Main({Row("before", 0, 0, 10, 10)});
  EXPECT_EQ(NameOf(OnlineWorldTravel::Find(Vec2Int{1, 1})), "before");
  const int readsOfOneLoad = source_->reads;
  // One read for the main list and one for each of the three extras, even though the extras have
  // no text here.
  EXPECT_EQ(readsOfOneLoad, 4);
  EXPECT_EQ(NameOf(OnlineWorldTravel::Find(Vec2Int{1, 1})), "before");
  EXPECT_EQ(source_->reads, readsOfOneLoad);

  Main({Row("after", 0, 0, 10, 10)});
  // The new text is already in the source, but the loaded catalog still answers.
  EXPECT_EQ(NameOf(OnlineWorldTravel::Find(Vec2Int{1, 1})), "before");
  source_->changed.Emit();
  EXPECT_EQ(NameOf(OnlineWorldTravel::Find(Vec2Int{1, 1})), "after");
  // The second load reads all four texts again, so the total is 8.
  EXPECT_EQ(source_->reads, 2 * readsOfOneLoad);
}

TEST_F(WorldTravelCatalogTest, ASourceGoingOrNoneAtAllLeavesAnEmptyCatalog) {
  Main({Row("held", 0, 0, 10, 10)});
  // Loads the catalog first, so the test shows that rows already held are given up when the source
  // goes.
  EXPECT_EQ(NameOf(OnlineWorldTravel::Find(Vec2Int{1, 1})), "held");
  registration_.Reset();
  EXPECT_TRUE(OnlineWorldTravel::LoadMaps()->empty());
  EXPECT_EQ(OnlineWorldTravel::Find(Vec2Int{1, 1}), std::nullopt);
}

// One lookup by point: the rows to load, the point, a map name to leave out, and the expected
// name. The case name becomes part of the test's name, so it must be unique and free of spaces.
struct PointCase {
  const char* name;
  std::vector<json> rows;
  Vec2Int point;
  std::string except;
  std::string found;
};

class FindByPointTest : public WorldTravelCatalogTest, public ::testing::WithParamInterface<PointCase> {};

TEST_P(FindByPointTest, FindsTheSmallestMapHoldingThePoint) {
  Main(GetParam().rows);
  EXPECT_EQ(NameOf(OnlineWorldTravel::Find(GetParam().point, GetParam().except)), GetParam().found);
}

// Low edges count as inside and high edges don't: x 10 with width 5 covers 10 to 14, so 15 is
// outside. In the area case, the huge map's product cut to 32 bits would be 1 and would beat
// 100000 × 100000, so areas need a wider type.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindByPointTest,
    ::testing::Values(
        PointCase{"SmallerAreaWins", {Row("large", 0, 0, 100, 100), Row("small", 10, 10, 20, 20)}, {15, 15}, "",
                  "small"},
        PointCase{"EqualAreasGiveTheEarlierRow",
                  {Row("large", 0, 0, 100, 100), Row("first", 0, 0, 10, 40), Row("second", 0, 0, 40, 10)},
                  {5, 5}, "", "first"},
        PointCase{"ExceptSkipsTheOnlyHolder", {Row("only", 0, 0, 10, 10), Row("far", 50, 50, 5, 5)}, {5, 5}, "only",
                  "(none)"},
        PointCase{"ExceptMatchesCaseExactly", {Row("only", 0, 0, 10, 10)}, {5, 5}, "ONLY", "only"},
        PointCase{"LowEdgesAreInside", {Row("edge", 10, 20, 5, 5)}, {10, 20}, "", "edge"},
        PointCase{"HighEdgesAreOutside", {Row("edge", 10, 20, 5, 5)}, {15, 24}, "", "(none)"},
        PointCase{"SumsPastInt32DoNotWrap", {Row("rim", Int32Max - 10, 0, 100, 10)}, {Int32Max, 5}, "", "rim"},
        PointCase{"AreasPastInt32DoNotWrap",
                  {Row("huge", 0, 0, Int32Max, Int32Max), Row("modest", 0, 0, 100000, 100000)}, {5, 5}, "",
                  "modest"},
        PointCase{"NoHolderIsNone", {Row("away", 100, 100, 10, 10)}, {5, 5}, "", "(none)"}),
    [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

struct PositionCase {
  const char* name;
  // 0 means the map name is ignored and the point alone decides.
  int32_t mapIndex;
  std::string mapName;
  Vec2Int point;
  std::string found;
};

class FindByPositionTest : public WorldTravelCatalogTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(FindByPositionTest, FindsTheServersMapByName) {
  // All five rows hold the point (5, 5), so the expected name shows which rule chose the map. By
  // area alone small_first wins with 100, against 400 for the second kelvox_map_a1.
  Main({Row("wide_field", 0, 0, 1000, 1000), Row("kelvox_map_monkeydungeon", 0, 0, 500, 500),
        Row("kelvox_map_a1", 0, 0, 800, 800), Row("small_first", 0, 0, 10, 10), Row("kelvox_map_a1", 0, 0, 20, 20)});
  Position position;
  position.MapIndex = GetParam().mapIndex;
  position.MapName = GetParam().mapName;
  position.X = GetParam().point.x;
  position.Y = GetParam().point.y;
  EXPECT_EQ(NameOf(OnlineWorldTravel::Find(position)), GetParam().found);
}

// A name is matched without regard to case and may be an alias. The point must still lie in the
// named map: (900, 900) is outside both kelvox_map_a1 rows, and wide_field, which holds it, isn't
// used instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindByPositionTest,
    ::testing::Values(PositionCase{"IndexZeroSearchesByPoint", 0, "kelvox_map_a1", {5, 5}, "small_first"},
                      PositionCase{"AnAliasInCapitals", 4, "KELVOX_MAP_MONKEY_DUNGEON_12", {5, 5},
                                   "kelvox_map_monkeydungeon"},
                      PositionCase{"ANameWithoutAliasIgnoringCase", 1, "Kelvox_Map_A1", {5, 5}, "kelvox_map_a1"},
                      PositionCase{"NoFallbackToThePoint", 1, "kelvox_map_a1", {900, 900}, "(none)"},
                      PositionCase{"AnUnknownNameIsNone", 2, "kelvox_map_b9", {5, 5}, "(none)"}),
    [](const ::testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

// Unlike the search by point, a search by name doesn't prefer the smaller map.
TEST_F(WorldTravelCatalogTest, ByNameTheFirstRowInCatalogOrderWins) {
  Main({Row("wide_field", 0, 0, 1000, 1000), Row("kelvox_map_a1", 0, 0, 800, 800), Row("kelvox_map_a1", 0, 0, 20, 20)});
  Position position;
  position.MapIndex = 1;
  position.MapName = "kelvox_map_a1";
  position.X = 5;
  position.Y = 5;
  const std::optional<MapEntry> found = OnlineWorldTravel::Find(position);
  ASSERT_TRUE(found);
  // Both rows have the same name, so only the width tells them apart: 800 is the first, 20 the
  // second.
  EXPECT_EQ(found->width, 800);
}

}  // namespace
}  // namespace Kelvox::Testing
