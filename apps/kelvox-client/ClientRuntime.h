#pragma once
// What the client's map modes share: a fresh private data folder for one run, and the engine runtime as the
// desktop build on a manual clock, with a content folder's "core" as its built-in resources and the map scenes
// of its "world" in its build list (the first map first), booted once the caller's registrations are made.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClientOptions.h"
#include "platform/core/MonotonicClock.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Client {

// Removed with everything in it when it dies, so no run sees another's preferences.
class RunFolder {
 public:
  RunFolder();
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The runtime with the options' "-kelvo-" arguments, the language argument and `extra`; `environment` is passed
// on as the runtime's. `beforeBoot` runs before the first scene is built.
std::unique_ptr<Platform::Runtime> StartMapRuntime(const ClientOptions& options,
                                                   const std::filesystem::path& dataFolder,
                                                   Platform::ManualClock& clock, std::vector<std::string> extra,
                                                   std::map<std::string, std::string, std::less<>> environment,
                                                   const std::function<void()>& beforeBoot);

}  // namespace Kelvox::Client
