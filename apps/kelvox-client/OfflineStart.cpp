/*
 * Starts the offline mode and turns a content folder into the build's scene list. Run rejects an
 * unsupported language before anything is created, then makes the run folder and hands its path to
 * Play, which builds the runtime on a manual clock and plays the tour. Exceptions from either end
 * in one printed line and status 1. ReadScenes stands apart from that path: it is static and
 * touches no state of the object.
 */
#include "OfflineStart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

#include "ClientRuntime.h"
#include "OfflineTour.h"
#include "Transcript.h"
#include "content/GameText.h"
#include "content/PatchContent.h"
#include "platform/assets/ResourceTypes.h"
#include "platform/core/Error.h"
#include "platform/core/MonotonicClock.h"

namespace Kelvox::Client {

namespace {

namespace fs = std::filesystem;

constexpr int UsageStatus = 2;
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // An empty file passes: inserting nothing sets the fail bit on `bytes`, while the stream tested
  // here is `in`, which fails when the file cannot be opened.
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
    // Forward slashes on every platform keep classification and the later sort by path independent
    // of the machine.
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
    // Braced initializers run left to right, so the builder is copied out before `description`,
    // which the iterator points into, is moved.
    scenes.push_back({kind->name, builder->get<std::string>(), std::move(description)});
  }
  // Directory iteration has no specified order. With first map F, "a/c", "b/F", "a/b" becomes
  // "b/F", "a/b", "a/c".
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
  // Declared before the runtime, so it is destroyed after it.
  Platform::ManualClock clock;
  const std::unique_ptr<Platform::Runtime> runtime = StartMapRuntime(options_, dataFolder, clock, {}, {}, {});
  return OfflineTour(*runtime, 1.0 / FramesPerSecond).Run();
}

}  // namespace Kelvox::Client
