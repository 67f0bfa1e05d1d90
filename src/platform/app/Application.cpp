/*
 * Answers which platform and environment the program runs with, opens web addresses and passes on
 * device state changes. OpenUrl records each request, then starts an opener process only on
 * desktop, with a display and an https address. Started processes stay in openers_ until a later
 * OpenUrl or the destructor collects them, so they do not linger as zombies.
 */
#include "platform/app/Application.h"

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/assets/AssetNames.h"
#include "platform/core/Log.h"

extern char** environ;

namespace Kelvox::Platform {

namespace {

constexpr std::string_view kPlatformOption = "-kelvo-platform=";
constexpr std::string_view kAndroid = "android";
constexpr std::string_view kSecureScheme = "https:";

// The last platform option wins, and a value other than "android", in either case, means desktop.
PlatformKind PlatformFrom(std::span<const std::string> arguments) {
  PlatformKind kind = PlatformKind::Desktop;
  for (const std::string& argument : arguments) {
    if (!argument.starts_with(kPlatformOption)) continue;
    const std::string_view value = std::string_view(argument).substr(kPlatformOption.size());
    kind = AssetNames::EqualsIgnoreAsciiCase(value, kAndroid) ? PlatformKind::Android : PlatformKind::Desktop;
  }
  return kind;
}

// The bare scheme is refused as too short. The cast to unsigned keeps bytes from 0x80 up, which
// may be negative as char, from counting as control characters.
bool IsSecureAddress(std::string_view url) {
  if (url.size() <= kSecureScheme.size()) return false;
  if (!AssetNames::EqualsIgnoreAsciiCase(url.substr(0, kSecureScheme.size()), kSecureScheme)) return false;
  // Control characters have no place in an address and could confuse the opener.
  return std::ranges::none_of(url, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace

Application::Application(ApplicationOptions options)
    : options_(std::move(options)), platform_(PlatformFrom(options_.arguments)) {}

Application::~Application() { WaitForOpeners(); }

std::optional<std::string> Application::Environment(std::string_view name) const {
  const auto found = options_.environment.find(name);
  if (found == options_.environment.end()) return std::nullopt;
  return found->second;
}

bool Application::HasDisplay() const {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const auto value = Environment(name);
    // A variable that is set but empty counts as no display.
    if (value && !value->empty()) return true;
  }
  return false;
}

void Application::OpenUrl(std::string_view url) {
  openedUrls_.emplace_back(url);
  ReapFinished();
  if (platform_ != PlatformKind::Desktop || !HasDisplay() || !IsSecureAddress(url)) return;
  Launch(openedUrls_.back());
}

void Application::Launch(const std::string& url) {
  // argv needs writable strings, hence the copies. No shell is involved, so the address arrives as
  // one argument.
  std::string program = options_.urlOpener;
  std::string address = url;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t child = 0;
  const int status = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (status != 0) {
    Log::Warning(fmt::format("Could not start {}: {}", program, std::strerror(status)));
    return;
  }
  openers_.push_back(child);
  ++launched_;
}

void Application::ReapFinished() {
  std::erase_if(openers_, [](pid_t child) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    // With WNOHANG a running child gives 0 and stays listed. ECHILD means there is nothing left to
    // collect, so the entry goes too.
    return done == child || (done < 0 && errno == ECHILD);
  });
}

void Application::WaitForOpeners() {
  for (const pid_t child : openers_) {
    int status = 0;
    // Blocks until the child exits; a signal only restarts the wait, and other errors end it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  openers_.clear();
}

void Application::ApplyDeviceState(const std::function<void(bool)>& onFocus, const std::function<void(bool)>& onPause) {
  // The new value is stored before the callback runs. Changes that cancel out between two calls
  // are not reported, and focus goes before pause.
  if (reportedFocus_ != focused_) {
    focused_ = reportedFocus_;
    if (onFocus) onFocus(focused_);
  }
  if (reportedPause_ != paused_) {
    paused_ = reportedPause_;
    if (onPause) onPause(paused_);
  }
}

}  // namespace Kelvox::Platform
