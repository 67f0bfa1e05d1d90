#pragma once
// Shows only the dungeon rooms the player can see: the rooms that share a portal with a room around the player.
// The rooms come from the map's portal layout at initialisation; the check runs at most ten times a second of
// unscaled time, late in the frame, and switches a room's renderers only when its visibility changes. Without a
// layout, a player, the "World objects" node or an entry for the map, it stays idle and the scene is left as placed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Vec3.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::World {

class WorldMap;

class OriginalDungeonPortals : public Platform::Component {
 public:
  static constexpr std::string_view TowerMapName = "kelvox_map_deviltower1";
  static constexpr std::string_view TowerLayoutName = "KelvoxWorlds/tower_portals";
  static constexpr std::string_view MonkeyLayoutName = "KelvoxWorlds/monkey_portals";
  static constexpr std::string_view WorldObjectsName = "World objects";
  static constexpr double CheckInterval = 0.1;
  static constexpr float RadiusMargin = 1.5f;
  // A room whose sphere's lower surface lies more than this above the player is not near.
  static constexpr float ReachAbove = 250;

  // One room of the layout: the sector it lies in, its object's name prefix and its portal numbers.
  struct Source {
    std::string sector;
    std::string tag;
    std::vector<int> portals;
  };
  struct Layout {
    std::string name;
    std::vector<Source> rooms;
  };
  struct Room {
    std::vector<int> Portals;
    Platform::Vec3 Center{};
    float Radius = 0;
    std::vector<Platform::Ref<Platform::Renderer>> Renderers;
    bool Visible = true;
    // The room's portals as indices into the portal table, so a check needs no lookups.
    std::vector<uint32_t> slots;
  };

  // The layout asset a map reads its rooms from.
  static std::string_view LayoutNameFor(std::string_view mapName);

  // Called once by the map that adds the component. A layout that is not valid JSON of the layout's shape leaves
  // the component idle with one warning.
  void Initialize(const WorldMap& map);

  const std::vector<Room>& Rooms() const { return rooms_; }

 protected:
  void LateUpdate() override;

 private:
  void BuildRooms(const Layout& layout, const Platform::SceneObject& worldObjects);
  void Check(Platform::Vec3 player);

  std::vector<Room> rooms_;
  // Per portal slot: whether a room near the player has that portal, as of the last check.
  std::vector<uint8_t> visiblePortals_;
  Platform::Ref<Platform::SceneObject> player_;
  double nextUpdate_ = 0;
};

}  // namespace Kelvox::World
