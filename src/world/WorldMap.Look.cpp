/*
 * Start dresses the map once, by its name, and LateUpdate then switches sector effects on and off
 * as the observer moves. That loop runs only when the observer's grid cell differs from the one
 * kept in lastEffectGrid_.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/Color.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "world/OriginalDungeonPortals.h"
#include "world/OriginalMapAudio.h"
#include "world/OriginalMapEffectsData.h"
#include "world/WorldMap.h"

namespace Kelvox::World {

void WorldMap::Start() {
  if (std::ranges::find(DungeonMapNames, std::string_view(mapName_)) != std::end(DungeonMapNames)) {
    ApplyDungeonLook();
  }
  if (mapName_ == FirstMapName) StartFirstMap();
}

void WorldMap::ApplyDungeonLook() {
  for (const Sector& sector : sectors_) {
    if (Platform::Terrain* terrain = sector.terrain.Get()) terrain->SetDrawHeightmap(false);
  }
  if (Platform::Camera* camera = Platform::Camera::Main()) {
    camera->SetClearFlags(Platform::CameraClear::SolidColor);
    camera->SetClearColor(Platform::Color::Black());
  }
  // Fog takes the same black as the camera's clear colour, so distant geometry fades into the
  // background.
  Platform::RenderSettings::SetFog(true, Platform::Color::Black(), DungeonFogStart, DungeonFogEnd);
  Object().AddComponent<OriginalDungeonPortals>().Initialize(*this);
}

void WorldMap::StartFirstMap() {
  if (Object().GetComponent<OriginalMapAudio>() == nullptr) Object().AddComponent<OriginalMapAudio>();
  if (const auto effects = OriginalMapEffectsData::Load()) effects->Place(Object());
}

void WorldMap::LateUpdate() {
  const Platform::SceneObject* observer = effectObserver_.Get();
  // The sector size divides the position below; if it is unusable, the effects keep their present
  // state.
  if (observer == nullptr || !(std::isfinite(sectorSize_) && sectorSize_ > 0)) return;
  const Platform::Vec3 at = observer->Position();
  float gx = 0;
  float gz = 0;
  if (!GridIndex(at.x / sectorSize_, gx) || !GridIndex(at.z / sectorSize_, gz)) return;
  const Platform::Vec2Int grid{static_cast<int32_t>(gx), static_cast<int32_t>(gz)};
  if (grid == lastEffectGrid_) return;
  lastEffectGrid_ = grid;
  for (const Sector& sector : sectors_) {
    Platform::SceneObject* effects = sector.effects.Get();
    if (effects == nullptr) continue;
    // Widened before subtracting, since the difference of two int32 cells can overflow.
    const int64_t dx = static_cast<int64_t>(sector.grid.x) - grid.x;
    const int64_t dz = static_cast<int64_t>(sector.grid.y) - grid.y;
    // Grid y runs along world z. From cell (4, 7), sector (5, 8) is on, but (6, 7) is off because
    // dx is 2.
    effects->SetActive(std::llabs(dx) < 2 && std::llabs(dz) < 2);
  }
}

}  // namespace Kelvox::World
