#pragma once
// The client's offline mode: the engine runtime as the desktop build, on a manual clock advanced 1/60 s a frame,
// with a content folder's "core" as its built-in resources and the map scenes of its "world" in its build list
// (the first map first). It opens the development map and plays the scripted tour through the input devices, so
// every printed position is the same on every machine. No online shell is registered: the map stays a
// free-walking preview of the world.

#include <filesystem>
#include <string_view>
#include <vector>

#include "ClientOptions.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Client {

class OfflineStart {
 public:
  static constexpr int FramesPerSecond = 60;
  static constexpr std::string_view CoreFolder = "core";
  static constexpr std::string_view WorldFolder = "world";

  explicit OfflineStart(const ClientOptions& options) : options_(options) {}

  // The program's exit status: 0 when every step of the tour was done, 1 when one was not or the content cannot
  // be read, 2 for a language the client does not speak.
  int Run();

  // The scene files below `world`, as build scenes (path below the folder without extension, builder and
  // description), the first map first, then by path. Error(InvalidData) naming a file that is not a scene.
  static std::vector<Platform::SceneDescription> ReadScenes(const std::filesystem::path& world);

 private:
  int Play(const std::filesystem::path& dataFolder);

  const ClientOptions& options_;
};

}  // namespace Kelvox::Client
