#pragma once
// The scenes of the client's Android mode: build scene 0, the empty start scene the patcher starts from and
// reloads through, and the builder that the world pack's map scenes name.

#include <string_view>

#include "platform/scene/SceneManager.h"

namespace Kelvox::Client {

class AndroidScenes {
 public:
  static constexpr std::string_view StartScene = "Scenes/Start";
  static constexpr std::string_view StartBuilder = "start";
  static constexpr std::string_view MapBuilder = "map";
  // The root object a map scene is built with, where the map's own entry component will live.
  static constexpr std::string_view MapRoot = "Map";

  AndroidScenes() = delete;

  static void Register(Platform::SceneManager& scenes);
};

}  // namespace Kelvox::Client
