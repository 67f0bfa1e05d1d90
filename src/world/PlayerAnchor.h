#pragma once
// The object the map's audio follows: the player's input router implements it. The world side finds the first
// enabled one in the scene, so a scene without a player simply has none.

namespace Kelvox::Platform {
class SceneManager;
class SceneObject;
}  // namespace Kelvox::Platform

namespace Kelvox::World {

class PlayerAnchor {
 public:
  virtual ~PlayerAnchor() = default;
  // The node that stands for the player: its position is where the player hears.
  virtual Platform::SceneObject& AnchorObject() = 0;

  // The first anchor on an enabled component of an active object (active scene first, then the kept objects),
  // or null.
  static PlayerAnchor* Find(const Platform::SceneManager& scenes);

 protected:
  PlayerAnchor() = default;
  PlayerAnchor(const PlayerAnchor&) = default;
  PlayerAnchor& operator=(const PlayerAnchor&) = default;
};

}  // namespace Kelvox::World
