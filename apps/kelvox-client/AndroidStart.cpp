/*
 * Runs the Android client in two stages on one runtime: patching up to the first map, then logging
 * in up to the roster. Each stage hands Frames a callback that inspects the UI after every step
 * and gives an exit status once it is settled. Login starts only when patching returned
 * EXIT_SUCCESS. Both stages find the patch screen through PatcherRoot, and exceptions end in Run
 * as a printed line and EXIT_FAILURE.
 */
#include "AndroidStart.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <thread>

#include "AndroidLogin.h"
#include "AndroidScenes.h"
#include "FirstRunAnswer.h"
#include "PatchTranscript.h"
#include "Transcript.h"
#include "content/PatchBootstrap.h"
#include "content/PatchContent.h"
#include "online/shell/OnlinePanel.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiDocument.h"

namespace Kelvox::Client {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FramesPerSecond = 60;
// Integer division gives 1,000,000,000 / 60 = 16,666,666 ns per frame.
constexpr auto FrameInterval = std::chrono::nanoseconds(std::chrono::seconds(1)) / FramesPerSecond;

// Mounted packs refer to the runtime's pack table, so they are let go while the runtime still exists.
struct ContentRelease {
  ContentRelease() = default;
  ContentRelease(const ContentRelease&) = delete;
  ContentRelease& operator=(const ContentRelease&) = delete;
  ~ContentRelease() {
    // An exception leaving a destructor would end the program, so a failed release is only logged.
    try {
      Network::PatchContent::Reset();
    } catch (const std::exception& error) {
      Platform::Log::Warning(fmt::format("The patch content was not released: {}", error.what()));
    }
  }
};

Platform::RuntimeOptions RuntimeOptionsOf(const ClientOptions& options) {
  Platform::RuntimeOptions runtime;
  runtime.arguments = options.platformArguments;
  runtime.dataFolder = options.dataFolder;
  runtime.resourcesFolder = options.resourcesFolder;
  return runtime;
}

// The root of the patcher's UI document; null until the patcher has made it.
Platform::Element* PatcherRoot() {
  Network::PatchBootstrap* patcher = Network::PatchBootstrap::Instance();
  if (patcher == nullptr) return nullptr;
  auto* document = patcher->Object().GetComponent<Platform::UiDocument>();
  return document != nullptr ? &document->Root() : nullptr;
}

}  // namespace

int AndroidStart::Run(Platform::SecretBytes password) {
  try {
    std::filesystem::create_directories(options_.dataFolder);
    // The map scenes add the online panel, as on a device.
    const Platform::Subscription shell = Network::OnlinePanel::RegisterShell();
    Platform::Runtime runtime(RuntimeOptionsOf(options_));
    // Declared after the runtime and therefore destroyed before it, on an early return or an
    // exception as well. Moving it above the runtime would reverse that order.
    const ContentRelease release;
    const int patched = Patch(runtime);
    if (patched != EXIT_SUCCESS) return patched;
    return LogIn(runtime, std::move(password));
  } catch (const std::exception& error) {
    Transcript::Say(fmt::format("The client could not run: {}", error.what()));
    return EXIT_FAILURE;
  }
}

int AndroidStart::Patch(Platform::Runtime& runtime) {
  auto& scenes = runtime.Get<Platform::SceneManager>();
  AndroidScenes::Register(scenes);
  // The patcher's installation and the scene builders have to be registered before Boot, which
  // starts the first scene. The instance check below can then tell whether the patcher came up.
  runtime.AddBeforeFirstScene(&Network::PatchBootstrap::Install);
  runtime.Boot();
  if (Network::PatchBootstrap::Instance() == nullptr) {
    Transcript::Say("The patcher did not start.");
    return EXIT_FAILURE;
  }

  const std::optional<int> status = Frames(runtime, [&] {
    const PatchTranscript::Outcome outcome = Look(scenes);
    // An empty optional keeps the frames running; only a settled outcome becomes an exit status.
    if (outcome == PatchTranscript::Outcome::Patching) return std::optional<int>();
    return std::optional<int>(outcome == PatchTranscript::Outcome::MapOpen ? EXIT_SUCCESS : EXIT_FAILURE);
  });
  if (status) return *status;
  Transcript::Say(fmt::format("The patcher did not open the first map within {} s.", options_.waitLimit.count()));
  return EXIT_FAILURE;
}

int AndroidStart::LogIn(Platform::Runtime& runtime, Platform::SecretBytes password) {
  // Lives only inside this call, so its panel pointer and update subscription are gone before Run
  // releases the content and the runtime.
  AndroidLogin login(options_, std::move(password));
  const std::optional<int> status = Frames(runtime, [&] {
    Platform::Element* root = PatcherRoot();
    const AndroidLogin::Outcome outcome = root != nullptr ? login.Look(*root) : AndroidLogin::Outcome::Waiting;
    if (outcome == AndroidLogin::Outcome::Waiting) return std::optional<int>();
    return std::optional<int>(outcome == AndroidLogin::Outcome::AtRoster ? EXIT_SUCCESS : EXIT_FAILURE);
  });
  if (status) return *status;
  Transcript::Say(fmt::format("The roster did not show within {} s.", options_.waitLimit.count()));
  return EXIT_FAILURE;
}

// Each call has its own deadline, so with a limit of 30 s patching and login may take 30 s each.
// The limit is checked before a frame starts, so a frame already running is finished and its look
// still counts.
std::optional<int> AndroidStart::Frames(Platform::Runtime& runtime,
                                        const std::function<std::optional<int>()>& look) {
  const auto giveUpAt = Clock::now() + options_.waitLimit;
  for (auto frameStart = Clock::now(), last = frameStart; frameStart < giveUpAt; frameStart = Clock::now()) {
    // The step gets the real time since the previous frame began: 0 for the first frame, about
    // 0.0167 s at full rate, and more after a slow one.
    runtime.Step(std::chrono::duration<double>(frameStart - last).count());
    last = frameStart;
    if (const std::optional<int> status = look()) return status;
    // Sleeping until a point counted from the frame's start includes the time spent on the step
    // and the look. A frame of 10 ms sleeps about 6.7 ms, and one longer than the interval does
    // not sleep.
    std::this_thread::sleep_until(frameStart + FrameInterval);
  }
  return std::nullopt;
}

PatchTranscript::Outcome AndroidStart::Look(const Platform::SceneManager& scenes) {
  Platform::Element* root = PatcherRoot();
  if (root == nullptr) return PatchTranscript::Outcome::Patching;
  // Once answered, the short circuit stops any further search for the overlay. The answer comes
  // before the transcript, which therefore reads the UI as the clicks left it.
  languageAnswered_ = languageAnswered_ || FirstRunAnswer::AnswerIfShown(*root, FirstRunLanguage);
  return transcript_.Follow(*root, scenes);
}

}  // namespace Kelvox::Client
