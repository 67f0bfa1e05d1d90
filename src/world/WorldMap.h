#pragma once
// The current map: ground height (with bridge decks), walkability, safe zones and water from the per-sector client
// masks and the optional server mask of the region, and the conversion to the server's centimetre coordinates.
// Masks are read at the first query, once. Late in each frame the effect roots of the observer's 3 × 3 sectors
// are active and no others; at start a few named maps change the scene's look.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets/AssetRef.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Vec2Int.h"
#include "platform/core/Vec3.h"
#include "platform/physics/Terrain.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "world/BridgeDecks.h"

namespace Kelvox::World {

class WorldMap : public Platform::Component {
 public:
  static constexpr size_t SectorMaskSize = 65542;
  static constexpr size_t SectorMaskHeader = 6;
  static constexpr int SectorCells = 256;
  static constexpr uint8_t CellBlocked = 0x01;
  static constexpr uint8_t CellWater = 0x02;
  static constexpr uint8_t CellSafe = 0x04;
  static constexpr uint8_t ServerBlocked = 0x01 | 0x80;
  static constexpr float DeckBandBelow = 0.55f;
  static constexpr float DeckBandAbove = 0.8f;
  static constexpr std::string_view WaterNodeName = "Water";
  static constexpr std::string_view FirstMapName = "kelvox_map_a1";
  static constexpr std::string_view DungeonMapNames[] = {"kelvox_map_monkeydungeon", "kelvox_map_monkeydungeon_02",
                                                         "kelvox_map_monkeydungeon_03", "kelvox_map_deviltower1"};
  static constexpr float DungeonFogStart = 50;
  static constexpr float DungeonFogEnd = 200;

  struct Sector {
    Platform::Vec2Int grid{};
    Platform::Ref<Platform::Terrain> terrain;
    Platform::AssetRef<Platform::TextAsset> attributes;
    Platform::Ref<Platform::SceneObject> effects;
  };

  WorldMap() = default;
  ~WorldMap() override;

  void Configure(std::string name, Platform::Vec2Int origin, float sectorSize, std::vector<Sector> sectors,
                 Platform::AssetRef<Platform::TextAsset> serverAttributes);
  void ConfigureEffectObserver(Platform::SceneObject* observer) { effectObserver_ = Platform::Ref(observer); }

  const std::string& MapName() const { return mapName_; }
  bool HasServerMask() const { return static_cast<bool>(serverAttributes_.Get()); }
  const std::vector<Sector>& Sectors() const { return sectors_; }
  Platform::Vec2Int ServerOrigin() const { return serverOrigin_; }

  // Queries; each reads the masks first when they have not been read. A bad mask throws Error(InvalidData) with
  // the map name as its message.
  bool TryGetHeight(Platform::Vec3 point, float& height);
  bool TryGetBridgeHeight(Platform::Vec3 point, float& height);
  bool CanWalk(Platform::Vec3 point);
  bool IsCombatProtected(Platform::Vec3 point);
  bool TryGetWaterHeight(Platform::Vec3 point, float& height);

  Platform::Vec2Int ToServer(Platform::Vec3 position) const;
  Platform::Vec3 ToWorld(Platform::Vec2Int point) const;

  // Sets the origin; a different mask asset replaces the current one, read at once when the map has been read.
  // A failed re-read throws and keeps the mask in use.
  void AlignOnlineRegion(Platform::Vec2Int origin, Platform::AssetRef<Platform::TextAsset> collision);

  // Set by other features to block walking at extra points.
  std::function<bool(Platform::Vec3)> DynamicWalkBlock;

  const BridgeDecks* Decks() const { return bridgeDecks_.get(); }

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  struct ServerMask {
    std::unique_ptr<uint8_t[]> cells;
    int32_t width = 0;
    int32_t height = 0;
  };
  struct Registered {
    const Sector* sector = nullptr;
    const uint8_t* cells = nullptr;  // 65,536 bytes, or null without a mask
  };
  // The sector of a point and its cell; `cell` is -1 when the point has none.
  struct Place {
    const Registered* entry = nullptr;
    int cell = -1;
  };

  // The sector index of a coordinate over the sector size, or false when it is not finite or outside 32 bits.
  static bool GridIndex(float quotient, float& floor);
  void Initialize();
  void Register();
  ServerMask ReadServerMask(const Platform::TextAsset& asset) const;
  [[noreturn]] void Fail() const;
  Place Locate(Platform::Vec3 point) const;
  const Registered* Find(int64_t gx, int64_t gz) const;
  // The server cell's byte, or -1 outside the server mask.
  int ServerCell(Platform::Vec3 point) const;
  uint8_t SectorByte(const Place& place) const {
    return place.entry->cells != nullptr ? place.entry->cells[place.cell] : 0;
  }
  bool InDeckBand(Platform::Vec3 point) const;
  void ApplyDungeonLook();
  void StartFirstMap();

  std::string mapName_;
  Platform::Vec2Int serverOrigin_{};
  Platform::AssetRef<Platform::TextAsset> serverAttributes_;
  float sectorSize_ = 0;
  std::vector<Sector> sectors_;
  Platform::Ref<Platform::SceneObject> effectObserver_;
  Platform::Vec2Int lastEffectGrid_{INT32_MIN, INT32_MIN};

  bool initialized_ = false;
  // The grid table: dense over the sectors' bounding rectangle when that is small, else hashed.
  std::vector<Registered> registered_;
  std::vector<int32_t> dense_;
  int64_t denseX_ = 0, denseZ_ = 0, denseWidth_ = 0, denseDepth_ = 0;
  std::unordered_map<uint64_t, int32_t> hashed_;
  ServerMask serverMask_;
  // The server mask asset whose read failed; not read again until another asset comes.
  const Platform::TextAsset* failedServerAsset_ = nullptr;
  std::unique_ptr<BridgeDecks> bridgeDecks_;
};

}  // namespace Kelvox::World
