#pragma once
// The world benchmarks' map: 4 × 4 sectors of 256 units with 513 × 513 height fields and painted client masks, a
// server mask of 2048 × 2048 cells, once plain and once with twenty bridge decks. It owns the process's one
// runtime (in touch mode, so scene entries build their touch controls), so every benchmark that needs a scene
// builds into this one.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/assets/AssetRef.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "world/WorldMap.h"

namespace Kelvox::Bench {

struct WorldBenchMap {
  static constexpr int Sectors = 4;
  static constexpr float SectorSize = 256;
  static constexpr int Resolution = 513;
  static constexpr int Decks = 20;
  // Colliders in the scene once AddCrates ran: the terrains and decks, and crates around CratesAround.
  static constexpr int Colliders = 200;
  static constexpr Platform::Vec3 CratesAround{320, 0, 320};

  // Built at the first call, outside any timed loop.
  static WorldBenchMap& Shared();

  // "KVAT", the side twice, then the gzip of painted cells.
  static std::string ServerMask(int32_t side, uint32_t seed);
  static Platform::AssetRef<Platform::TextAsset> Text(std::string bytes);

  // The runtime's built-in resources folder: files written there load through the content loader.
  static std::filesystem::path Resources();

  // Box crates within 20 units of CratesAround, up to Colliders in all; once, whoever asks first.
  void AddCrates();

  Platform::ManualClock clock;
  std::unique_ptr<Platform::Runtime> runtime;
  World::WorldMap* plain = nullptr;
  World::WorldMap* decked = nullptr;
  // The sector terrain under the water benchmark's point.
  Platform::SceneObject* waterTerrain = nullptr;

 private:
  WorldBenchMap();
  bool cratesAdded_ = false;
  World::WorldMap& Make(const char* name);
};

}  // namespace Kelvox::Bench
