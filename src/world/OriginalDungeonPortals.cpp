/*
 * Shows only the dungeon rooms that share a portal number with a room near the player. Initialize
 * reads the map's layout, and BuildRooms matches its entries to scene objects and gives each room
 * a bounding sphere. LateUpdate then runs Check at a fixed interval, which marks portals and
 * switches renderers. When the layout, the player anchor or the world objects are missing, no
 * rooms are built and LateUpdate does nothing.
 */
#include "world/OriginalDungeonPortals.h"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>

#include "content/PatchContent.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Bounds.h"
#include "platform/core/Log.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "world/PlayerAnchor.h"
#include "world/WorldMap.h"

namespace Kelvox::World {

namespace {

using nlohmann::json;

// The layouts of the document, or a reason it cannot be read.
std::optional<std::vector<OriginalDungeonPortals::Layout>> ParseLayouts(std::string_view text, std::string& reason) {
  // With exceptions turned off, bad syntax yields a discarded value. Missing fields and wrong
  // types still throw below, and one such entry rejects the whole document, even if it belongs to
  // another map.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    reason = "not valid JSON";
    return std::nullopt;
  }
  try {
    std::vector<OriginalDungeonPortals::Layout> layouts;
    for (const json& entry : document.at("maps")) {
      OriginalDungeonPortals::Layout layout;
      layout.name = entry.at("name").get<std::string>();
      for (const json& room : entry.at("rooms")) {
        layout.rooms.push_back({room.at("sector").get<std::string>(), room.at("tag").get<std::string>(),
                                room.at("portals").get<std::vector<int>>()});
      }
      layouts.push_back(std::move(layout));
    }
    return layouts;
  } catch (const json::exception& error) {
    reason = error.what();
    return std::nullopt;
  }
}

Platform::SceneObject* RoomObject(const Platform::SceneObject& sector, const std::string& tag) {
  // The trailing space keeps tag "12" from matching a child named "123 hall".
  const std::string prefix = tag + " ";
  for (Platform::SceneObject* child : sector.Children()) {
    if (child->Name().starts_with(prefix)) return child;
  }
  return nullptr;
}

}  // namespace

std::string_view OriginalDungeonPortals::LayoutNameFor(std::string_view mapName) {
  return mapName == TowerMapName ? TowerLayoutName : MonkeyLayoutName;
}

void OriginalDungeonPortals::Initialize(const WorldMap& map) {
  const std::string_view layoutName = LayoutNameFor(map.MapName());
  const auto text = Network::PatchContent::Load<Platform::TextAsset>(layoutName);
  PlayerAnchor* anchor = PlayerAnchor::Find(Object().Manager());
  const Platform::SceneObject* worldObjects = map.Object().FindChild(WorldObjectsName);
  if (!text || anchor == nullptr || worldObjects == nullptr) return;

  std::string reason;
  const auto layouts = ParseLayouts(text->Text(), reason);
  if (!layouts) {
    Platform::Log::Warning(
        fmt::format("The portal layout \"{}\" cannot be read ({}); every room stays as placed", layoutName, reason));
    return;
  }
  for (const Layout& layout : *layouts) {
    // LayoutNameFor gives the monkey layout to every map but the tower, so this name check is what
    // leaves unrelated maps alone.
    if (layout.name != map.MapName()) continue;
    player_ = Platform::Ref(&anchor->AnchorObject());
    BuildRooms(layout, *worldObjects);
    return;
  }
}

void OriginalDungeonPortals::BuildRooms(const Layout& layout, const Platform::SceneObject& worldObjects) {
  std::unordered_map<int, uint32_t> slotOf;
  for (const Source& source : layout.rooms) {
    const Platform::SceneObject* sector = worldObjects.FindChild(source.sector);
    Platform::SceneObject* object = sector != nullptr ? RoomObject(*sector, source.tag) : nullptr;
    if (object == nullptr) continue;
    const auto renderers = object->GetComponentsInChildren<Platform::Renderer>(true);
    // Nothing could be switched here, and front() below needs at least one renderer. A skipped
    // room also adds no portal slots.
    if (renderers.empty()) continue;
    Room room;
    Platform::Bounds bounds = renderers.front()->WorldBounds();
    for (Platform::Renderer* renderer : renderers) {
      bounds.Encapsulate(renderer->WorldBounds());
      room.Renderers.emplace_back(renderer);
    }
    room.Center = bounds.center;
    // The length of the extents is the distance from the centre to a corner of the box: extents of
    // (3, 4, 12) give 13 before the margin.
    room.Radius = bounds.extents.Magnitude() + RadiusMargin;
    room.Portals = source.portals;
    for (const int portal : source.portals) {
      // Portal numbers become dense indices in order of first appearance. Rooms with portals {7,
      // 3} and {3, 9} get slots {0, 1} and {1, 2}, so three flags are enough.
      const auto [it, added] = slotOf.try_emplace(portal, static_cast<uint32_t>(slotOf.size()));
      room.slots.push_back(it->second);
    }
    rooms_.push_back(std::move(room));
  }
  visiblePortals_.assign(slotOf.size(), 0);
}

void OriginalDungeonPortals::LateUpdate() {
  const Platform::SceneObject* player = player_.Get();
  if (player == nullptr || rooms_.empty()) return;
  // Unscaled time keeps the checks running at the same pace when game time is slowed or paused.
  const double now = Platform::Runtime::Current().Get<Platform::FrameTime>().UnscaledTime();
  if (now < nextUpdate_) return;
  nextUpdate_ = now + CheckInterval;
  Check(player->Position());
}

// Works in two passes, because a room late in the list can mark a portal that an earlier room
// uses. If the player is near a room with portals {1, 2}, a room with {2, 4} is shown and one with
// {4} is not: only near rooms mark portals, so visibility does not spread further.
void OriginalDungeonPortals::Check(Platform::Vec3 player) {
  std::fill(visiblePortals_.begin(), visiblePortals_.end(), uint8_t{0});
  for (const Room& room : rooms_) {
    const float dx = room.Center.x - player.x;
    const float dz = room.Center.z - player.z;
    const float radius2 = room.Radius * room.Radius;
    const float across2 = dx * dx + dz * dz;
    if (across2 > radius2) continue;
    // Half the height of the sphere along the vertical line through the player. With radius 5 and
    // a horizontal distance of 3 it is 4, so the sphere spans dy - 4 to dy + 4 relative to the
    // player.
    const float half = std::sqrt(radius2 - across2);
    const float dy = room.Center.y - player.y;
    // Above the sphere, or under it by more than the reach: not near.
    if (dy + half < 0 || dy - half > ReachAbove) continue;
    for (const uint32_t slot : room.slots) visiblePortals_[slot] = 1;
  }
  for (Room& room : rooms_) {
    bool visible = false;
    for (const uint32_t slot : room.slots) visible = visible || visiblePortals_[slot] != 0;
    // Renderers are touched only when the result changes. A renderer destroyed since the build
    // resolves to null and is passed over.
    if (visible == room.Visible) continue;
    room.Visible = visible;
    for (const auto& renderer : room.Renderers) {
      if (Platform::Renderer* alive = renderer.Get()) alive->SetEnabled(visible);
    }
  }
}

}  // namespace Kelvox::World
