#pragma once
// Where the player stands in the world and what the map around them sounds like; a new map (a warp or a
// map change) replaces only the map and the point.

#include <cstdint>
#include <string>
#include <utility>

namespace Kelvox::Network {

struct Position {
  uint32_t Vid = 0;  // the player's actor id, 0 = not in the world
  int32_t X = 0;
  int32_t Y = 0;
  int32_t MapIndex = 0;  // 0 = not told
  uint16_t Race = 0;
  std::string Music{};
  std::string Name{};
  std::string MapName{};
  float MusicVolume = 1.0f;  // unless the server sends one
  uint8_t SkillGroup = 0;

  Position WithMap(int32_t index, std::string map, int32_t x, int32_t y) const {
    Position moved = *this;
    moved.MapIndex = index;
    moved.MapName = std::move(map);
    moved.X = x;
    moved.Y = y;
    return moved;
  }

  friend bool operator==(const Position&, const Position&) = default;
};

}  // namespace Kelvox::Network
