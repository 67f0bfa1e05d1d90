#pragma once
// What a runtime is started with: the command line, the environment, the data and resources folders, the clock
// (manual in tests), and the device the Android profile pretends to be.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/android/AndroidProfile.h"
#include "platform/core/MonotonicClock.h"

namespace Kelvox::Platform {

struct RuntimeOptions {
  std::vector<std::string> arguments{};
  std::map<std::string, std::string, std::less<>> environment{};
  // The persistent data folder (preferences, caches). Required.
  std::filesystem::path dataFolder{};
  // The built-in resources; empty: "resources" beside the executable.
  std::filesystem::path resourcesFolder{};
  // Null: the steady clock. A manual clock is advanced by each Step.
  ManualClock* clock = nullptr;
  std::string urlOpener = "xdg-open";
  // Package identity, installed version code, SDK level and install permission, with "-kelvo-platform=android".
  AndroidProfile android{};
};

}  // namespace Kelvox::Platform
