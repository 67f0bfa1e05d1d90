#pragma once
// The parts of a map scene the online panel binds to, as the scene builder makes them: the login panel's
// elements (toggle, panel, credentials with the two fields and the connect button, character list, status,
// close button) and a flat ground of 512 × 512 around the origin, so the development start (12800, 25600) has a
// height.

#include <string>
#include <utility>
#include <vector>

#include "platform/physics/Terrain.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Element.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "world/WorldMap.h"

namespace Kelvox::Network::Testing::PanelScene {

inline constexpr const char* MapName = "kelvox_map_test";

inline void AddLoginElements(Platform::Element& root) {
  root.Add<Platform::Button>("Joc online").SetName("online-toggle");
  Platform::Element& panel = root.Add<Platform::Element>("online-panel");
  panel.Add<Platform::Label>("Canal").AddClass("map-location");
  Platform::Element& credentials = panel.Add<Platform::Element>("credentials");
  credentials.Add<Platform::TextField>("Cont").SetName("game-login");
  credentials.Add<Platform::TextField>("Parolă").SetName("game-password");
  credentials.Add<Platform::Button>("Conectare").SetName("connect");
  panel.Add<Platform::Element>("character-list");
  panel.Add<Platform::Label>().SetName("online-status");
  panel.Add<Platform::Button>("×").SetName("close-online");
}

inline World::WorldMap& BuildFlatMap(Platform::SceneManager& scenes) {
  Platform::SceneObject& mapObject = scenes.CreateObject(MapName);
  auto& map = mapObject.AddComponent<World::WorldMap>();
  Platform::SceneObject& ground = scenes.ActiveScene().CreateObject("Terrain", &mapObject);
  auto& terrain = ground.AddComponent<Platform::Terrain>(2, Platform::Vec3{512, 10, 512}, std::vector<float>(4, 0.1f));
  World::WorldMap::Sector sector;
  sector.grid = {0, 0};
  sector.terrain = Platform::Ref(&terrain);
  std::vector<World::WorldMap::Sector> sectors;
  sectors.push_back(std::move(sector));
  map.Configure(MapName, {}, 512, std::move(sectors), {});
  return map;
}

}  // namespace Kelvox::Network::Testing::PanelScene
