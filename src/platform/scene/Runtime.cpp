/*
 * Builds the engine's services, drives them through one frame at a time and takes them down again.
 * Step is the heart of it: it advances the clocks, takes in finished loads and input, runs the
 * game's hooks and routines, then animation, audio and UI, and destroys last. RunUntil and
 * RunUntilQuit are loops around Step, the first with frames of no length, the second with measured
 * ones. One runtime may exist at a time, and Current() finds it.
 */
#include "platform/scene/Runtime.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/android/AndroidBridge.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/app/Application.h"
#include "platform/assets/AssetPacks.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/app/Screen.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/UiSystem.h"

namespace Kelvox::Platform {

namespace {

Runtime* current = nullptr;

// The frame rate RunUntilQuit keeps when the game sets none.
constexpr int kDefaultFrameRate = 60;

constexpr std::string_view kResourcesFolder = "resources";

// "resources" beside the executable, unless the options name another folder.
std::filesystem::path ResourcesFolder(const RuntimeOptions& options) {
  if (!options.resourcesFolder.empty()) return options.resourcesFolder;
  // This link names the running binary on Linux and Android. If it cannot be read, the folder is
  // taken relative to the working directory.
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(kResourcesFolder) : executable.parent_path() / kResourcesFolder;
}

// Rounds to the nearest nanosecond instead of cutting off: 1/60 s becomes 16666667 ns, not
// 16666666.
std::chrono::nanoseconds ToNanoseconds(double seconds) {
  return std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

}  // namespace

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)),
      clock_(options_.clock != nullptr ? options_.clock : &MonotonicClock::System()),
      completions_(std::make_shared<CompletionQueue>()) {
  // Thrown before current is touched, so a failed second runtime leaves the first one in place.
  if (current != nullptr) throw Error(ErrorKind::InvalidOperation, "Another runtime is already running.");
  if (options_.dataFolder.empty()) throw Error(ErrorKind::Argument, "A runtime needs a persistent data folder.");

  // The order matters: a service comes after those it is given by reference, and the destructor
  // releases services from the back of the list.
  time_ = &Own(std::make_shared<FrameTime>(*clock_));
  routines_ = &Own(std::make_shared<RoutineScheduler>(*time_));
  application_ = &Own(std::make_shared<Application>(ApplicationOptions{
      options_.arguments, options_.environment, options_.dataFolder, options_.urlOpener}));
  screen_ = &Own(std::make_shared<Screen>());
  Own(std::make_shared<RenderSettings>());
  preferences_ = &Own(std::make_shared<Preferences>(options_.dataFolder));
  input_ = &Own(std::make_shared<InputSystem>());
  ui_ = &Own(std::make_shared<UiSystem>());
  // The size is read from the screen at each call, so the UI follows a later change.
  ui_->SetScreenSizeSource([screen = screen_] {
    return Vec2{static_cast<float>(screen->Width()), static_cast<float>(screen->Height())};
  });
  packs_ = &Own(std::make_shared<AssetPacks>(completions_));
  Own(std::make_shared<BuiltinResources>(ResourcesFolder(options_)));
  scenes_ = &Own(std::make_shared<SceneManager>(*time_, *routines_, completions_));
  animation_ = &Own(std::make_shared<AnimationSystem>(*time_));
  audio_ = &Own(std::make_shared<AudioSystem>(*time_));
  scenes_->SetPackSceneLookup([packs = packs_](std::string_view name) { return packs->FindScene(name); });
  const HttpsSettings https = HttpsSettings::FromArguments(options_.arguments);
  http_ = &Own(std::make_shared<HttpClient>(*clock_, completions_, https));
  Own(std::make_shared<AndroidBridge>(AndroidBridgeOptions{application_->Platform() == PlatformKind::Android,
                                                           options_.android, options_.dataFolder, clock_, https}));
  // Set last, so a constructor that throws leaves no half-built runtime behind. Until here
  // Current() throws, which is why the services get what they need as arguments.
  current = this;
}

Runtime::~Runtime() {
  // Scenes go first, while the services their shutdown hooks may use still exist. Preferences are
  // saved after that, to include what those hooks wrote.
  Guarded("shutdown", [&] { scenes_->Shutdown(); });
  Guarded("saving preferences", [&] { preferences_->Save(); });
  while (!services_.empty()) services_.pop_back();
  // Cleared last, so Current() still works in the services' destructors.
  current = nullptr;
}

Runtime& Runtime::Current() {
  if (current == nullptr) throw Error(ErrorKind::InvalidOperation, "No runtime is running.");
  return *current;
}

bool Runtime::Exists() { return current != nullptr; }

void* Runtime::Find(std::type_index type) const {
  // Matches the exact type only; asking for a base class of a service throws.
  const auto found = std::ranges::find_if(services_, [&](const Service& s) { return s.type == type; });
  if (found == services_.end()) {
    throw Error(ErrorKind::InvalidOperation, fmt::format("The runtime has no service {}.", type.name()));
  }
  return found->object.get();
}

template <class F>
void Runtime::Guarded(const char* step, F&& run) {
  // A failing step is logged and the rest of the frame still runs. Only exceptions derived from
  // std::exception are caught.
  try {
    run();
  } catch (const std::exception& error) {
    Log::Error(fmt::format("Frame step '{}' failed: {}", step, error.what()));
  }
}

void Runtime::AddBeforeFirstScene(std::function<void()> hook) { beforeFirstScene_.push_back(std::move(hook)); }

void Runtime::Boot() {
  if (booted_) throw Error(ErrorKind::InvalidOperation, "The runtime has already booted.");
  // Set before the hooks run, so a hook that calls Step does not boot a second time.
  booted_ = true;
  for (const auto& hook : beforeFirstScene_) Guarded("run-on-load hook", hook);
  scenes_->BuildFirstScene();
}

void Runtime::Step(double seconds) {
  if (!booted_) Boot();
  const double dt = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
  // A clock supplied in the options is moved forward by the frame's length before the frame
  // begins, so real time and unscaled time advance together. Without one, the system clock runs by
  // itself.
  if (options_.clock != nullptr) options_.clock->Advance(ToNanoseconds(dt));
  time_->BeginFrame(dt);

  Guarded("HTTP requests", [&] { http_->Pump(); });
  Guarded("pack mounts", [&] { packs_->MountPending(); });
  Guarded("scene loads", [&] { scenes_->AdvanceLoads(); });
  // HTTP, packs and scenes share this queue. Running it after all three lets what they queue above
  // complete in this frame, before the game's updates.
  completions_->RunPending();

  Guarded("input", [&] { input_->BeginFrame(time_->Realtime()); });
  application_->ApplyDeviceState([&](bool focused) { scenes_->DeliverFocus(focused); },
                                 [&](bool paused) { scenes_->DeliverPause(paused); });

  Guarded("UI input", [&] { ui_->DispatchInput(*input_); });

  // Routines see the results of Update, animation comes after both, and LateUpdate can then read
  // or adjust the animated state.
  scenes_->RunUpdates();
  routines_->Tick();

  Guarded("animation", [&] { animation_->Tick(); });
  Guarded("audio", [&] { audio_->Tick(); });
  scenes_->RunLateUpdates();

  // Unscaled time keeps the UI moving when the time scale is 0.
  Guarded("UI update", [&] { ui_->Update(time_->UnscaledTime()); });

  scenes_->RunDestroys();
}

bool Runtime::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds wallLimit) {
  const auto& wall = MonotonicClock::System();
  // The limit is in wall time even when the options supply a clock. Frames here have length 0, so
  // game time stands still and a WaitGameTime longer than 0 does not end in this loop.
  const auto deadline = wall.Now() + wallLimit;
  for (;;) {
    // Tested before the deadline, so a condition that already holds succeeds even with a limit of
    // 0.
    if (done()) return true;
    if (wall.Now() >= deadline) return false;
    Step(0);
    std::this_thread::yield();
  }
}

int Runtime::RunUntilQuit() {
  const auto& wall = MonotonicClock::System();
  auto last = wall.Now();
  while (!application_->QuitRequested()) {
    // A target of 0 or less means the default of 60, which gives frames of about 16.7 ms.
    const int rate = application_->TargetFrameRate() > 0 ? application_->TargetFrameRate() : kDefaultFrameRate;
    const auto frame = std::chrono::nanoseconds(std::chrono::seconds(1)) / rate;
    const auto now = wall.Now();
    // Measured from the start of one frame to the start of the next, so it includes the sleep. The
    // first frame is close to 0.
    Step(std::chrono::duration<double>(now - last).count());
    last = now;
    // Counted from this frame's start: after 5 ms of work at 60 frames a second it sleeps about
    // 11.7 ms. A frame that took 20 ms does not sleep, and the lost time is not made up by shorter
    // frames; the next Step simply gets the longer length.
    const auto next = now + frame;
    if (wall.Now() < next) std::this_thread::sleep_for(next - wall.Now());
  }
  return 0;
}

}  // namespace Kelvox::Platform
