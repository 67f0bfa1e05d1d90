#include "OfflineStart.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

#include "OfflineTour.h"
#include "Transcript.h"
#include "content/GameText.h"
#include "content/PatchContent.h"
#include "platform/assets/ResourceTypes.h"
#include "platform/core/Error.h"
#include "platform/core/MonotonicClock.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/scene/Runtime.h"
#include "world/MapScene.h"

namespace Kelvox::Client {

namespace {

namespace fs = std::filesystem;

constexpr int UsageStatus = 2;
constexpr int FolderAttempts = 8;

// A fresh private data folder for one run, removed with everything in it at the end, so no run sees another's
// preferences.
class RunFolder {
 public:
  RunFolder() {
    for (int attempt = 0; attempt < FolderAttempts && path_.empty(); ++attempt) {
      std::array<uint8_t, 8> random{};
      Platform::SecureRandom::Fill(random);
      std::string name = "kelvox-offline-";
      for (const uint8_t byte : random) name += fmt::format("{:02x}", byte);
      const fs::path candidate = fs::temp_directory_path() / name;
      if (fs::create_directory(candidate)) path_ = candidate;
    }
    if (path_.empty()) throw Platform::Error(Platform::ErrorKind::Io, "no fresh data folder could be made");
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw Platform::Error(Platform::ErrorKind::Io, fmt::format("{} could not be read", file.string()));
  return bytes.str();
}

bool IsFirstMap(const Platform::SceneDescription& scene) {
  return fs::path(scene.path).filename() == Network::PatchContent::FirstMap;
}

}  // namespace

std::vector<Platform::SceneDescription> OfflineStart::ReadScenes(const fs::path& world) {
  std::vector<Platform::SceneDescription> scenes;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(world)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = entry.path().lexically_relative(world).generic_string();
    const auto kind = Platform::ResourceTypes::Classify(relative);
    if (!kind || kind->tag != "scene") continue;
    std::string problem;
    const auto blob = Platform::ResourceTypes::Convert(*kind, ReadFile(entry.path()), problem);
    if (!blob) {
      throw Platform::Error(Platform::ErrorKind::InvalidData, fmt::format("{} is not a scene: {}", relative, problem));
    }
    nlohmann::json description = nlohmann::json::parse(blob->bytes);
    const auto builder = description.find("builder");
    if (builder == description.end() || !builder->is_string()) {
      throw Platform::Error(Platform::ErrorKind::InvalidData, fmt::format("{} names no builder", relative));
    }
    scenes.push_back({kind->name, builder->get<std::string>(), std::move(description)});
  }
  std::ranges::sort(scenes, [](const auto& a, const auto& b) {
    return IsFirstMap(a) != IsFirstMap(b) ? IsFirstMap(a) : a.path < b.path;
  });
  return scenes;
}

int OfflineStart::Run() {
  if (!Network::GameText::IsSupported(options_.language)) {
    std::fprintf(stderr, "kelvox-client: the offline mode speaks en, es or ro, not \"%s\".\n",
                 options_.language.c_str());
    return UsageStatus;
  }
  try {
    const RunFolder data;
    return Play(data.Path());
  } catch (const std::exception& error) {
    Transcript::Say(fmt::format("The client could not run: {}", error.what()));
    return EXIT_FAILURE;
  }
}

int OfflineStart::Play(const fs::path& dataFolder) {
  const std::vector<Platform::SceneDescription> scenes = ReadScenes(options_.contentFolder / WorldFolder);
  Platform::ManualClock clock;
  Platform::RuntimeOptions runtimeOptions;
  runtimeOptions.arguments = options_.platformArguments;
  const std::string language = std::string(Network::GameText::LanguageArgument) + options_.language;
  if (std::ranges::find(runtimeOptions.arguments, language) == runtimeOptions.arguments.end()) {
    runtimeOptions.arguments.push_back(language);
  }
  runtimeOptions.dataFolder = dataFolder;
  runtimeOptions.resourcesFolder = options_.contentFolder / CoreFolder;
  runtimeOptions.clock = &clock;
  Platform::Runtime runtime(std::move(runtimeOptions));
  auto& sceneManager = runtime.Get<Platform::SceneManager>();
  World::MapScene::Register(sceneManager);
  for (const Platform::SceneDescription& scene : scenes) {
    sceneManager.AddBuildScene(scene.path, scene.builder, scene.data);
  }
  runtime.Boot();
  return OfflineTour(runtime, 1.0 / FramesPerSecond).Run();
}

}  // namespace Kelvox::Client
