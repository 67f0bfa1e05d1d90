/*
 * Reads the map catalog texts into one shared list and picks from it the row that holds a server
 * position. LoadMaps fills a process-wide cache through ReadAll, Append, ReadCatalog and ReadRow,
 * and both Find overloads start from that list. A bad text or row is dropped on its own, so the
 * rest of the catalog stays usable. The list is read again when the source generation differs or a
 * content change has cleared it. Catalog order matters, since it settles equal matches.
 */
#include "protocol/OnlineWorldTravel.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/text/IgnoreCase.h"
#include "platform/text/LowerCase.h"
#include "protocol/TravelContentSource.h"

namespace Kelvox::Network {

namespace {

using nlohmann::json;
using MapEntry = OnlineWorldTravel::MapEntry;

// Server map names (lower case) whose maps live in a scene of another name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kAliases = {{
    {"kelvox_map_fielddungeon", "map_b_fielddungeon"},
    {"kelvox_map_devilcatacomb", "kelvox_map_devilscatacomb"},
    {"map_n_threeway", "map_a2"},
    {"kelvox_map_monkey_dungeon", "kelvox_map_monkeydungeon"},
    {"kelvox_map_monkey_dungeon_11", "kelvox_map_monkeydungeon"},
    {"kelvox_map_monkey_dungeon_12", "kelvox_map_monkeydungeon"},
    {"kelvox_map_monkey_dungeon_13", "kelvox_map_monkeydungeon"},
    {"kelvox_map_monkey_dungeon2", "kelvox_map_monkeydungeon_02"},
    {"kelvox_map_monkey_dungeon3", "kelvox_map_monkeydungeon_03"},
}};

// Null `maps` means nothing is cached; an empty list is a valid cached answer.
struct CatalogCache {
  std::shared_ptr<const std::vector<MapEntry>> maps{};
  // The source generation the maps were read under.
  uint64_t generation = 0;
  // Belongs to the source the maps were read from, so it is replaced together with them.
  Platform::Subscription changed{};
};

CatalogCache& Cache() {
  static CatalogCache cache;
  return cache;
}

// An absent or null member reads as its default; false for a member of another kind or out of range.
bool ReadInt32(const json& row, std::string_view key, int32_t& out) {
  const auto member = row.find(key);
  if (member == row.end() || member->is_null()) return true;
  // Tested before the signed case because is_number_integer is true for unsigned values too:
  // 18446744073709551615 read as int64_t would become -1 and pass the range check below.
  if (member->is_number_unsigned()) {
    const auto value = member->get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int32_t>(value);
    return true;
  }
  // Floating-point numbers are refused here, even whole ones such as 12.0.
  if (!member->is_number_integer()) return false;
  const auto value = member->get<int64_t>();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(value);
  return true;
}

// Same contract as ReadInt32. An empty string is accepted, so ReadRow has to check the name
// itself.
bool ReadText(const json& row, std::string_view key, std::string& out) {
  const auto member = row.find(key);
  if (member == row.end() || member->is_null()) return true;
  if (!member->is_string()) return false;
  out = member->get<std::string>();
  return true;
}

// A row needs a name: without one it could never be a scene.
std::optional<MapEntry> ReadRow(const json& row) {
  if (!row.is_object()) return std::nullopt;
  MapEntry entry;
  const bool ok = ReadText(row, "name", entry.name) && ReadText(row, "collision", entry.collision) &&
                  ReadInt32(row, "x", entry.x) && ReadInt32(row, "y", entry.y) &&
                  ReadInt32(row, "width", entry.width) && ReadInt32(row, "height", entry.height);
  if (!ok || entry.name.empty()) return std::nullopt;
  return entry;
}

// The catalog a text holds, or none (with one warning naming the asset) when it is not JSON or holds no list
// of maps.
std::optional<OnlineWorldTravel::Catalog> ReadCatalog(std::string_view text, std::string_view asset) {
  // With exceptions turned off, malformed text yields a discarded value, which the test below
  // turns into a warning.
  const json root = json::parse(text, nullptr, false);
  const auto maps = root.is_object() ? root.find("maps") : root.end();
  if (root.is_discarded() || !root.is_object() || maps == root.end() || !maps->is_array()) {
    Platform::Log::Warning(fmt::format("Map catalog {} is not read: {}", asset,
                                       Platform::KindName(Platform::ErrorKind::Json)));
    return std::nullopt;
  }
  OnlineWorldTravel::Catalog catalog;
  catalog.maps.reserve(maps->size());
  for (const json& row : *maps) {
    if (std::optional<MapEntry> entry = ReadRow(row)) catalog.maps.push_back(std::move(*entry));
  }
  // One warning covers the whole text: 10 rows with 8 kept reports "2 of 10".
  if (const size_t skipped = maps->size() - catalog.maps.size(); skipped > 0) {
    Platform::Log::Warning(fmt::format("Map catalog {}: {} of {} maps skipped, without a name or with a field of "
                                       "the wrong kind.",
                                       asset, skipped, maps->size()));
  }
  return catalog;
}

// A missing text adds nothing and logs nothing; an unreadable one has already been reported by
// ReadCatalog.
void Append(TravelContentSource& source, std::string_view asset, std::vector<MapEntry>& maps) {
  const std::optional<std::string> text = source.Text(asset);
  if (!text) return;
  std::optional<OnlineWorldTravel::Catalog> catalog = ReadCatalog(*text, asset);
  if (!catalog) return;
  std::ranges::move(catalog->maps, std::back_inserter(maps));
}

// The main catalog goes first, so its rows win over equal matches from the extras.
std::vector<MapEntry> ReadAll(TravelContentSource& source) {
  std::vector<MapEntry> maps;
  Append(source, OnlineWorldTravel::MainCatalog, maps);
  for (const std::string_view extra : OnlineWorldTravel::ExtraCatalogs) {
    Append(source, fmt::format("{}{}", OnlineWorldTravel::CatalogFolder, extra), maps);
  }
  return maps;
}

}  // namespace

// The far edges are excluded, so adjoining maps do not share a point: x 100 with width 50 holds
// 100 to 149. Widening keeps a sum such as 2147483000 + 1000 from overflowing int32_t. A zero or
// negative size holds no point.
bool OnlineWorldTravel::MapEntry::Contains(Platform::Vec2Int point) const {
  return x <= point.x && int64_t{point.x} < int64_t{x} + width && y <= point.y &&
         int64_t{point.y} < int64_t{y} + height;
}

std::shared_ptr<const std::vector<MapEntry>> OnlineWorldTravel::LoadMaps() {
  CatalogCache& cache = Cache();
  const uint64_t generation = TravelContentSource::Generation();
  if (cache.maps && cache.generation == generation) return cache.maps;

  cache.changed.Reset();
  // Recorded before the read, so if the generation moves while the texts are being read, the next
  // call sees a difference and reads again.
  cache.generation = generation;
  TravelContentSource* source = TravelContentSource::Current();
  if (source == nullptr) {
    // The empty list is cached as well, so callers always get a non-null pointer.
    cache.maps = std::make_shared<const std::vector<MapEntry>>();
    return cache.maps;
  }
  // The callback only drops the cache's own reference. Callers still holding the old list keep it
  // alive, and the next LoadMaps reads afresh.
  cache.changed = source->ContentChanged([] { Cache().maps.reset(); });
  cache.maps = std::make_shared<const std::vector<MapEntry>>(ReadAll(*source));
  return cache.maps;
}

// `best` points into the list that `maps` keeps alive, and the row is copied out before that
// reference goes. `except` is compared with case, unlike the name search by Position.
std::optional<MapEntry> OnlineWorldTravel::Find(Platform::Vec2Int point, std::string_view except) {
  const std::shared_ptr<const std::vector<MapEntry>> maps = LoadMaps();
  const MapEntry* best = nullptr;
  for (const MapEntry& entry : *maps) {
    if (!entry.Contains(point) || (!except.empty() && entry.name == except)) continue;
    // The strict comparison keeps the earlier row on a tie. Where a 200 by 300 map lies inside a
    // 1000 by 1000 one, 60000 beats 1000000 and the inner map is chosen.
    if (best == nullptr || entry.Area() < best->Area()) best = &entry;
  }
  return best != nullptr ? std::optional<MapEntry>(*best) : std::nullopt;
}

// "MAP_N_THREEWAY" gives "map_a2". Without an alias the result is a view of the caller's own text,
// case unchanged, so it must not outlive `mapName`.
std::string_view OnlineWorldTravel::SceneNameFor(std::string_view mapName) {
  const std::string lower = Platform::Text::ToLowerInvariant(mapName);
  const auto alias = std::ranges::find_if(kAliases, [&](const auto& pair) { return pair.first == lower; });
  return alias != kAliases.end() ? alias->second : mapName;
}

std::optional<MapEntry> OnlineWorldTravel::Find(const Position& position) {
  if (position.MapIndex == 0) return Find(Platform::Vec2Int{position.X, position.Y});
  const std::string_view scene = SceneNameFor(position.MapName);
  const std::shared_ptr<const std::vector<MapEntry>> maps = LoadMaps();
  // Name and rectangle must both match, so a row of the right name elsewhere is passed over and a
  // later one can still be found.
  const auto found = std::ranges::find_if(*maps, [&](const MapEntry& entry) {
    return entry.Contains({position.X, position.Y}) && Platform::Text::EqualsIgnoreCaseOrdinal(entry.name, scene);
  });
  return found != maps->end() ? std::optional<MapEntry>(*found) : std::nullopt;
}

// Clearing `maps` alone forces the next read; dropping the subscription also detaches the cache
// from the source it was read from.
void OnlineWorldTravel::ResetForTests() {
  CatalogCache& cache = Cache();
  cache.changed.Reset();
  cache.maps.reset();
  cache.generation = 0;
}

}  // namespace Kelvox::Network
