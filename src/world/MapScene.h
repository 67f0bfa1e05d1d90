#pragma once
// Builds a map scene from its scene description, as the build list and the world pack name it with the builder
// "map". The description (JSON):
//   {"map": {"origin": [server x, server y], "sectorSize": units, "serverMask": asset,
//            "sectors": [{"grid": [x, z], "mask": asset, "terrain": {"resolution", "size": [x, y, z], "heights"}}]},
//    "document": UI layout asset (see UiLayout),
//    "player": {"profile": PlayableWarriorProfile asset, "spawn": [x, y, z], "blade": [[x, y, z], …],
//               "camera": {"fieldOfView"}},
//    "dummy": {"template": asset, "position": [x, y, z], "yaw": degrees}}
// Every part is optional. The scene gets a map object with its `WorldMap` (named after the scene), the document
// object with the UI document and the `MapPicker`, the player object (character controller, `WorldWalker`, a
// camera and, with a profile that has a model, a `WarriorPlayer` and the model with its `WarriorStrike`) and the
// practice dummy. Assets come through the content loader; a missing one leaves out what needs it, with a warning.
// A description of another shape throws Error(Json) naming the member, so the scene is not built.

#include <string_view>

#include <nlohmann/json.hpp>

namespace Kelvox::Platform {
class Scene;
class SceneManager;
}  // namespace Kelvox::Platform

namespace Kelvox::World {

class MapScene {
 public:
  static constexpr std::string_view BuilderName = "map";
  static constexpr std::string_view MapObjectName = "Map";
  static constexpr std::string_view DocumentObjectName = "Map UI";
  static constexpr std::string_view PlayerObjectName = "Player";
  static constexpr std::string_view CameraObjectName = "Main Camera";
  static constexpr std::string_view DummyObjectName = "Practice dummy";

  MapScene() = delete;

  static void Build(Platform::Scene& scene, const nlohmann::json& description);
  // Registers Build as the builder "map".
  static void Register(Platform::SceneManager& scenes);
};

}  // namespace Kelvox::World
