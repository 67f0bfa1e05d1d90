#pragma once
// The scenes of the client's Android mode: build scene 0, the empty start scene the patcher starts from and
// reloads through, and the map builder that the world pack's map scenes name.

#include <string_view>

#include "platform/scene/SceneManager.h"

namespace Kelvox::Client {

class AndroidScenes {
 public:
  static constexpr std::string_view StartScene = "Scenes/Start";
  static constexpr std::string_view StartBuilder = "start";

  AndroidScenes() = delete;

  static void Register(Platform::SceneManager& scenes);
};

}  // namespace Kelvox::Client
