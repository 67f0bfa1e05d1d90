/*
 * Makes a temporary data folder for one run and boots a map runtime from a content folder.
 * StartMapRuntime gathers the arguments and folders, creates the runtime, registers the map
 * builder and the build scenes, calls the caller's hook and only then boots. The runtime it
 * returns is already booted, so registrations needed by the first scene belong in the hook.
 */
#include "ClientRuntime.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "OfflineStart.h"
#include "content/GameText.h"
#include "platform/core/Error.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/scene/SceneManager.h"
#include "world/MapScene.h"

namespace Kelvox::Client {

namespace {

namespace fs = std::filesystem;

constexpr int FolderAttempts = 8;

}  // namespace

RunFolder::RunFolder() {
  for (int attempt = 0; attempt < FolderAttempts && path_.empty(); ++attempt) {
    // Eight random bytes become 16 hexadecimal digits after the prefix; the byte 0x0a is written
    // "0a", so the length stays the same.
    std::array<uint8_t, 8> random{};
    Platform::SecureRandom::Fill(random);
    std::string name = "kelvox-run-";
    for (const uint8_t byte : random) name += fmt::format("{:02x}", byte);
    const fs::path candidate = fs::temp_directory_path() / name;
    // create_directory returns false for a directory that already exists, so a taken name leads to
    // another attempt instead of a shared folder.
    if (fs::create_directory(candidate)) path_ = candidate;
  }
  if (path_.empty()) throw Platform::Error(Platform::ErrorKind::Io, "no fresh data folder could be made");
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
}

RunFolder::~RunFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor; leftovers
  // are tolerated.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::unique_ptr<Platform::Runtime> StartMapRuntime(const ClientOptions& options, const fs::path& dataFolder,
                                                   Platform::ManualClock& clock, std::vector<std::string> extra,
                                                   std::map<std::string, std::string, std::less<>> environment,
                                                   const std::function<void()>& beforeBoot) {
  const std::vector<Platform::SceneDescription> scenes =
      OfflineStart::ReadScenes(options.contentFolder / OfflineStart::WorldFolder);
  Platform::RuntimeOptions runtimeOptions;
  runtimeOptions.arguments = options.platformArguments;
  extra.push_back(std::string(Network::GameText::LanguageArgument) + options.language);
  for (std::string& argument : extra) {
    // Only exact repeats are dropped: "a=1" given twice is kept once, while "a=1" and "a=2" both
    // stay in order. The search covers the growing list, so repeats within extra are caught too.
    if (std::ranges::find(runtimeOptions.arguments, argument) == runtimeOptions.arguments.end()) {
      runtimeOptions.arguments.push_back(std::move(argument));
    }
  }
  runtimeOptions.environment = std::move(environment);
  runtimeOptions.dataFolder = dataFolder;
  runtimeOptions.resourcesFolder = options.contentFolder / OfflineStart::CoreFolder;
  // The runtime gets the address of the caller's clock, so the clock must outlive the returned
  // runtime.
  runtimeOptions.clock = &clock;
  auto runtime = std::make_unique<Platform::Runtime>(std::move(runtimeOptions));
  auto& sceneManager = runtime->Get<Platform::SceneManager>();
  World::MapScene::Register(sceneManager);
  for (const Platform::SceneDescription& scene : scenes) {
    sceneManager.AddBuildScene(scene.path, scene.builder, scene.data);
  }
  // An empty function is allowed and skipped, since calling it would throw.
  if (beforeBoot) beforeBoot();
  runtime->Boot();
  return runtime;
}

}  // namespace Kelvox::Client
