#include "AndroidScenes.h"

#include <string>

#include "world/MapScene.h"

namespace Kelvox::Client {

void AndroidScenes::Register(Platform::SceneManager& scenes) {
  // Scene 0 belongs to the application and holds nothing: everything the player sees comes with the packs.
  scenes.RegisterBuilder(std::string(StartBuilder), [](Platform::Scene&, const nlohmann::json&) {});
  World::MapScene::Register(scenes);
  scenes.AddBuildScene(std::string(StartScene), std::string(StartBuilder));
}

}  // namespace Kelvox::Client
