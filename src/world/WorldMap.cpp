/*
 * Answers point queries by dividing a world position by the sector size: the whole part picks a
 * sector through the grid table, the fraction picks a cell in it. Initialize, run at the head of
 * each query, reads the server mask, fills the table in Register and loads the bridge decks; once
 * that is done it returns at once. Inside the server mask its byte overrides the sector's blocked
 * and safe bits, while water comes from the sector mask alone. Configure drops this derived state,
 * so the next query builds it again.
 */
#include "world/WorldMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/Error.h"
#include "platform/core/RoundHalfEven.h"
#include "platform/render/MeshFilter.h"

namespace Kelvox::World {

using Platform::Vec2Int;
using Platform::Vec3;

namespace {

// Each half goes through uint32_t first, so a negative gz does not sign-extend over gx: (1, -1)
// gives 0x00000001FFFFFFFF.
uint64_t GridKey(int64_t gx, int64_t gz) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(gx)) << 32) | static_cast<uint32_t>(gz);
}

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// position × 100 in single precision, rounded half to even, plus the origin; NaN counts as 0.
int32_t ServerAxis(float position, int32_t origin) {
  // Ties go to the even number: 0.125 × 100 = 12.5 becomes 12, and 0.375 × 100 = 37.5 becomes 38.
  const double rounded = Platform::RoundHalfEven(position * 100.0f);
  if (std::isnan(rounded)) return origin;
  // The bound keeps the cast to int64_t defined for infinite or huge positions and leaves room to
  // add any 32-bit origin without overflow.
  const double bounded = std::clamp(rounded, -4.0e18, 4.0e18);
  return Saturate(static_cast<int64_t>(bounded) + origin);
}

}  // namespace

WorldMap::~WorldMap() = default;

bool WorldMap::GridIndex(float quotient, float& floor) {
  floor = std::floor(quotient);
  return floor >= -2147483648.0f && floor < 2147483648.0f;
}

void WorldMap::Configure(std::string name, Vec2Int origin, float sectorSize, std::vector<Sector> sectors,
                         Platform::AssetRef<Platform::TextAsset> serverAttributes) {
  mapName_ = std::move(name);
  serverOrigin_ = origin;
  sectorSize_ = sectorSize;
  sectors_ = std::move(sectors);
  serverAttributes_ = std::move(serverAttributes);
  initialized_ = false;
  // These entries point into sectors_, so they must go when the list is replaced.
  registered_.clear();
  dense_.clear();
  hashed_.clear();
  serverMask_ = {};
  failedServerAsset_ = nullptr;
  if (bridgeDecks_) bridgeDecks_->Dispose();
  bridgeDecks_.reset();
}

void WorldMap::Fail() const { throw Platform::Error(Platform::ErrorKind::InvalidData, mapName_); }

void WorldMap::Initialize() {
  if (initialized_) return;
  if (serverAttributes_.Get() != nullptr) {
    if (failedServerAsset_ == serverAttributes_.Get()) Fail();
    try {
      // The mask is read before initialized_ is set, so a bad one leaves the map unread and later
      // queries throw again.
      serverMask_ = ReadServerMask(*serverAttributes_.Get());
    } catch (const Platform::Error&) {
      failedServerAsset_ = serverAttributes_.Get();
      throw;
    }
  }
  initialized_ = true;
  Register();
  bridgeDecks_ = BridgeDecks::Load(mapName_, Object());
}

void WorldMap::Register() {
  registered_.reserve(sectors_.size());
  if (!(std::isfinite(sectorSize_) && sectorSize_ > 0)) Fail();
  if (!sectors_.empty()) {
    int64_t minX = INT64_MAX, minZ = INT64_MAX, maxX = INT64_MIN, maxZ = INT64_MIN;
    for (const Sector& sector : sectors_) {
      minX = std::min<int64_t>(minX, sector.grid.x);
      maxX = std::max<int64_t>(maxX, sector.grid.x);
      minZ = std::min<int64_t>(minZ, sector.grid.y);
      maxZ = std::max<int64_t>(maxZ, sector.grid.y);
    }
    const int64_t width = maxX - minX + 1;
    const int64_t depth = maxZ - minZ + 1;
    // The side limits come first so that the product cannot overflow. With 10 sectors a 100 × 40
    // rectangle (4000 slots) is stored densely; 100 × 50 (5000) is hashed unless there are at
    // least 1250 sectors.
    if (width <= 1024 && depth <= 1024 && width * depth <= std::max<int64_t>(4096, 4 * std::ssize(sectors_))) {
      denseX_ = minX;
      denseZ_ = minZ;
      denseWidth_ = width;
      denseDepth_ = depth;
      dense_.assign(static_cast<size_t>(width * depth), -1);
    }
  }
  for (const Sector& sector : sectors_) {
    // Find runs on the half-filled table, which is how a second sector at the same grid position
    // is caught.
    if (Find(sector.grid.x, sector.grid.y) != nullptr) Fail();
    const uint8_t* cells = nullptr;
    if (const Platform::TextAsset* mask = sector.attributes.Get()) {
      // The exact size, 6 header bytes plus 256 × 256 cells, is what lets later lookups index the
      // cells without a length check.
      if (mask->Data().size() != SectorMaskSize) Fail();
      cells = mask->Data().data() + SectorMaskHeader;
    }
    const auto index = static_cast<int32_t>(registered_.size());
    registered_.push_back({&sector, cells});
    if (!dense_.empty()) {
      dense_[static_cast<size_t>((sector.grid.y - denseZ_) * denseWidth_ + (sector.grid.x - denseX_))] = index;
    } else {
      hashed_.emplace(GridKey(sector.grid.x, sector.grid.y), index);
    }
  }
}

// Returns null for a grid position without a sector. Dense slots run along x first: with denseX_ =
// -2, denseZ_ = 3 and width 5, sector (0, 4) is slot 1 × 5 + 2 = 7.
const WorldMap::Registered* WorldMap::Find(int64_t gx, int64_t gz) const {
  if (!dense_.empty()) {
    const int64_t x = gx - denseX_;
    const int64_t z = gz - denseZ_;
    if (x < 0 || z < 0 || x >= denseWidth_ || z >= denseDepth_) return nullptr;
    const int32_t index = dense_[static_cast<size_t>(z * denseWidth_ + x)];
    return index >= 0 ? &registered_[static_cast<size_t>(index)] : nullptr;
  }
  const auto it = hashed_.find(GridKey(gx, gz));
  return it != hashed_.end() ? &registered_[static_cast<size_t>(it->second)] : nullptr;
}

WorldMap::Place WorldMap::Locate(Vec3 point) const {
  // One quotient per axis gives both the sector and the cell, so the two always agree.
  const float qx = point.x / sectorSize_;
  const float qz = point.z / sectorSize_;
  float fx = 0;
  float fz = 0;
  if (!GridIndex(qx, fx) || !GridIndex(qz, fz)) return {};
  Place place;
  place.entry = Find(static_cast<int64_t>(fx), static_cast<int64_t>(fz));
  if (place.entry == nullptr) return {};
  // With a sector size of 64, x = -10 gives the quotient -0.15625, sector -1 and column 0.84375 ×
  // 256 = 216.
  const float cx = std::floor((qx - fx) * SectorCells);
  const float cz = std::floor((qz - fz) * SectorCells);
  // For a quotient just below zero the difference can round up to 1 and the column to 256; the
  // sector is then kept and the cell stays -1.
  if (cx >= 0 && cx < SectorCells && cz >= 0 && cz < SectorCells) {
    place.cell = static_cast<int>(cx) + SectorCells * static_cast<int>(cz);
  }
  return place;
}

int WorldMap::ServerCell(Vec3 point) const {
  if (!serverMask_.cells) return -1;
  // The server mask has two cells per world unit, counted from world zero whatever serverOrigin_
  // is: (3.7, 1.2) falls in column 7, row 2.
  const float x = std::floor(2 * point.x);
  const float z = std::floor(2 * point.z);
  if (!(x >= 0 && x < static_cast<float>(serverMask_.width) && z >= 0 &&
        z < static_cast<float>(serverMask_.height))) {
    return -1;
  }
  const auto ix = static_cast<int64_t>(x);
  const auto iz = static_cast<int64_t>(z);
  // Float comparisons near the top of a very wide mask may round up: check the integers again.
  if (ix >= serverMask_.width || iz >= serverMask_.height) return -1;
  return serverMask_.cells[static_cast<size_t>(ix + iz * serverMask_.width)];
}

bool WorldMap::InDeckBand(Vec3 point) const {
  float deck = 0;
  // A deck at height 5 covers y from 4.45 to 5.8, so a point well below the bridge does not count
  // as on it.
  return bridgeDecks_ && bridgeDecks_->TryGetHeight(point, deck) && deck - DeckBandBelow <= point.y &&
         point.y <= deck + DeckBandAbove;
}

bool WorldMap::TryGetHeight(Vec3 point, float& height) {
  height = 0;
  Initialize();
  const Place place = Locate(point);
  if (place.entry == nullptr) return false;
  const Platform::Terrain* terrain = place.entry->sector->terrain.Get();
  if (terrain == nullptr) return false;
  const Vec3 origin = terrain->Object().Position();
  height = terrain->SampleLocalHeight(point.x - origin.x, point.z - origin.z) + origin.y;
  float deck = 0;
  if (bridgeDecks_ && bridgeDecks_->TryGetHeight(point, deck)) height = std::max(height, deck);
  return true;
}

bool WorldMap::TryGetBridgeHeight(Vec3 point, float& height) {
  height = 0;
  Initialize();
  return bridgeDecks_ && bridgeDecks_->TryGetHeight(point, height);
}

bool WorldMap::CanWalk(Vec3 point) {
  Initialize();
  if (DynamicWalkBlock && DynamicWalkBlock(point)) return false;
  const Place place = Locate(point);
  if (place.entry == nullptr || place.cell < 0) return false;
  const uint8_t sector = SectorByte(place);
  // The deck band matters only for a water cell.
  const bool waterBlocks = (sector & CellWater) != 0 && !InDeckBand(point);
  const int server = ServerCell(point);
  // The server byte replaces the sector's blocked bit but not its water bit. Sector 0x01 with
  // server 0x00 is walkable; sector 0x02 with server 0x00 is walkable only on a deck.
  if (server >= 0) return (server & ServerBlocked) == 0 && !waterBlocks;
  return (sector & CellBlocked) == 0 && !waterBlocks;
}

bool WorldMap::IsCombatProtected(Vec3 point) {
  Initialize();
  const int server = ServerCell(point);
  // Inside the server mask its byte decides alone, and no sector has to exist at the point.
  if (server >= 0) return (server & CellSafe) != 0;
  const Place place = Locate(point);
  return place.entry != nullptr && place.cell >= 0 && (SectorByte(place) & CellSafe) != 0;
}

bool WorldMap::TryGetWaterHeight(Vec3 point, float& height) {
  height = 0;
  Initialize();
  const Place place = Locate(point);
  if (place.entry == nullptr || place.cell < 0 || (SectorByte(place) & CellWater) == 0) return false;
  const Platform::Terrain* terrain = place.entry->sector->terrain.Get();
  if (terrain == nullptr) return false;
  for (const Platform::MeshFilter* filter : terrain->Object().GetComponentsInChildren<Platform::MeshFilter>()) {
    const Platform::SceneObject& node = filter->Object();
    const Platform::Mesh* mesh = filter->SharedMesh().Get();
    if (node.Name() != WaterNodeName || mesh == nullptr) continue;
    const Vec3 local = node.InverseTransformPoint(point);
    const auto& v = mesh->Vertices();
    // Vertices are taken in groups of four, with the lowest x and z at j and the highest at j + 2;
    // an incomplete last group is skipped. The half-open test gives an edge shared by two quads to
    // just one.
    for (size_t j = 0; j + 3 < v.size(); j += 4) {
      if (v[j].x <= local.x && local.x < v[j + 2].x && v[j].z <= local.z && local.z < v[j + 2].z) {
        height = node.TransformPoint(v[j]).y;
        return true;
      }
    }
  }
  return false;
}

Vec2Int WorldMap::ToServer(Vec3 position) const {
  return {ServerAxis(position.x, serverOrigin_.x), ServerAxis(position.z, serverOrigin_.y)};
}

Vec3 WorldMap::ToWorld(Vec2Int point) const {
  // Widened before the subtraction, which could overflow in 32 bits. With origin 1000, 1250 maps
  // to 2.5.
  const int64_t dx = static_cast<int64_t>(point.x) - serverOrigin_.x;
  const int64_t dz = static_cast<int64_t>(point.y) - serverOrigin_.y;
  return {static_cast<float>(dx) * 0.01f, 0, static_cast<float>(dz) * 0.01f};
}

void WorldMap::AlignOnlineRegion(Vec2Int origin, Platform::AssetRef<Platform::TextAsset> collision) {
  serverOrigin_ = origin;
  if (collision.Get() == nullptr || collision.Get() == serverAttributes_.Get()) return;
  if (!initialized_) {
    serverAttributes_ = std::move(collision);
    failedServerAsset_ = nullptr;
    return;
  }
  // Decoded aside: the mask in use stays whole when the new one is bad.
  ServerMask mask = ReadServerMask(*collision.Get());
  serverMask_ = std::move(mask);
  serverAttributes_ = std::move(collision);
}

void WorldMap::OnDestroy() {
  if (bridgeDecks_) bridgeDecks_->Dispose();
}

}  // namespace Kelvox::World
