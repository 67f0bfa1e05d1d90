#pragma once
// The world fixture with what the map tests build: sector masks of 65,542 bytes and "KVAT" server masks written
// with real gzip into a core pack and read back through the content loader, flat terrains, and a map object.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "content/PatchContent.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Error.h"
#include "platform/core/Gzip.h"
#include "platform/physics/Terrain.h"
#include "world/WorldFixture.h"
#include "world/WorldMap.h"

namespace Kelvox::World::Testing {

using Platform::Vec2Int;
using Platform::Vec3;

struct SectorMask {
  std::string bytes = std::string(WorldMap::SectorMaskSize, '\0');
  SectorMask& Set(int cx, int cz, uint8_t value) {
    bytes[static_cast<size_t>(WorldMap::SectorMaskHeader + cx + 256 * cz)] = static_cast<char>(value);
    return *this;
  }
};

// "KVAT", width, height, then gzip of `cells` (which may hold more or fewer than width × height bytes).
inline std::string ServerMaskBytes(int32_t width, int32_t height, const std::vector<uint8_t>& cells,
                                   const char* magic = "KVAT") {
  std::string out(magic, 4);
  for (const int32_t v : {width, height}) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff));
  }
  const auto gzip = Platform::GzipDeflate(cells);
  out.append(reinterpret_cast<const char*>(gzip.data()), gzip.size());
  return out;
}

// Over the plain world fixture, or over one that derives from it (the strike rig's).
template <class Base = WorldFixture>
class MapFixtureOf : public Base {
 protected:
  static Platform::AssetRef<Platform::TextAsset> Text(const std::string& name) {
    return Network::PatchContent::Load<Platform::TextAsset>(name);
  }
  // A flat terrain of side `size` at `position`, its local height `height`.
  Platform::Terrain& FlatTerrain(Vec3 position, float size, float height, Platform::SceneObject* parent) {
    Platform::SceneObject& object = this->Scenes().ActiveScene().CreateObject("Terrain", parent);
    object.SetPosition(position);
    return object.AddComponent<Platform::Terrain>(2, Vec3{size, 10, size},
                                                  std::vector<float>(4, height / 10));
  }
  // A sector of `size` at `grid` whose terrain lies at world height `y` (flat, local height 1).
  WorldMap::Sector MakeSector(Vec2Int grid, float size, float y, const std::string& mask = {}) {
    WorldMap::Sector sector;
    sector.grid = grid;
    sector.terrain = Platform::Ref(&FlatTerrain({static_cast<float>(grid.x) * size, y, static_cast<float>(grid.y) * size},
                                                size, 1, mapObject_));
    if (!mask.empty()) sector.attributes = Text(mask);
    return sector;
  }
  WorldMap& MakeMap(const std::string& name = "kelvox_map_test") {
    mapObject_ = &this->Scenes().CreateObject(name);
    map_ = &mapObject_->AddComponent<WorldMap>();
    return *map_;
  }
  // Runs `query` and expects the invalid-data error whose message is the map name.
  template <class F>
  void ExpectMapError(F&& query, const std::string& name = "kelvox_map_test") {
    try {
      query();
      ADD_FAILURE() << "no error";
    } catch (const Platform::Error& error) {
      EXPECT_EQ(error.Kind(), Platform::ErrorKind::InvalidData);
      EXPECT_EQ(std::string(error.what()), name);
    }
  }

  Platform::SceneObject* mapObject_ = nullptr;
  WorldMap* map_ = nullptr;
};

using MapFixture = MapFixtureOf<>;

}  // namespace Kelvox::World::Testing
