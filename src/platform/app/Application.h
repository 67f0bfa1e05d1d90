#pragma once
// The application service: platform kind, command line, environment, persistent data folder, target frame rate,
// opening web pages, quitting, and the focus and pause state a device backend (or a test) reports.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/PlatformKind.h"

namespace Kelvox::Platform {

struct ApplicationOptions {
  std::vector<std::string> arguments{};
  std::map<std::string, std::string, std::less<>> environment{};
  std::filesystem::path dataFolder{};
  // The program that opens an address in the desktop's browser; found on PATH.
  std::string urlOpener = "xdg-open";
};

class Application {
 public:
  explicit Application(ApplicationOptions options);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  PlatformKind Platform() const { return platform_; }
  std::span<const std::string> CommandLineArgs() const { return options_.arguments; }
  std::optional<std::string> Environment(std::string_view name) const;
  const std::filesystem::path& PersistentDataPath() const { return options_.dataFolder; }

  // -1 lets the platform choose (60 here).
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int rate) { targetFrameRate_ = rate; }

  // Every address is recorded. On a desktop with a display, "https:" addresses are also handed to the opener
  // program as its only argument, without a shell; nothing else is ever started.
  void OpenUrl(std::string_view url);
  std::span<const std::string> OpenedUrls() const { return openedUrls_; }
  // How many times the opener program was started, and a wait for those still running (tests, shutdown).
  size_t LaunchedOpeners() const { return launched_; }
  void WaitForOpeners();

  // The loop ends after the current frame.
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // Device side: the change reaches components in the next frame.
  void SetFocused(bool focused) { reportedFocus_ = focused; }
  void SetPaused(bool paused) { reportedPause_ = paused; }
  bool Focused() const { return focused_; }
  bool Paused() const { return paused_; }

  // Frame step 3: applies reported changes; the callbacks run for each change.
  void ApplyDeviceState(const std::function<void(bool)>& onFocus, const std::function<void(bool)>& onPause);

 private:
  bool HasDisplay() const;
  void Launch(const std::string& url);
  void ReapFinished();

  ApplicationOptions options_;
  PlatformKind platform_ = PlatformKind::Desktop;
  int targetFrameRate_ = -1;
  std::vector<std::string> openedUrls_;
  std::vector<pid_t> openers_;
  size_t launched_ = 0;
  bool quitRequested_ = false;
  bool focused_ = true;
  bool paused_ = false;
  bool reportedFocus_ = true;
  bool reportedPause_ = false;
};

}  // namespace Kelvox::Platform
