/*
 * Drives the patch flow as a ring of routines: Launch checks the content, OpenFirstMap enters the
 * game, Watch polls until something changes, and Reload leads back to Launch. Steps hand over
 * through Next, while a check or download is awaited and writes its answer into locals of the
 * waiting routine. A failure inside Launch ends in OfferRetry, which starts Launch again. The
 * static entry points reach the running component through one file-level pointer; its UI pointers
 * stay null until Start has run, so ChangeHost and ShowOverlay test them first.
 */
#include "content/PatchBootstrap.h"

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <utility>

#include "content/AndroidPatchDownload.h"
#include "content/FirstLanguageScreen.h"
#include "content/GameText.h"
#include "content/HostName.h"
#include "content/PatchCallbacks.h"
#include "content/PatchSessionCloser.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/core/Error.h"
#include "platform/core/MonotonicClock.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/PanelSettings.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiInputModule.h"

#ifndef KELVOX_DEFAULT_HOST
#error "KELVOX_DEFAULT_HOST is the deployment's patch and game host; the build defines it."
#endif

namespace Kelvox::Network {

namespace {

using Platform::Routine;
using Platform::Runtime;

// The texts below go through GameText at the moment they are shown, not once at startup, so a
// language picked during this run applies to them.
constexpr std::string_view kPreparing = "Pregătirea jocului";
constexpr std::string_view kMandatory = "Actualizare obligatorie";
constexpr std::string_view kClientReady = "Actualizarea aplicației a fost verificată și este gata de instalare.";
constexpr std::string_view kInstall = "Instalează";
constexpr std::string_view kClientUnverified = "Aplicația descărcată nu a putut fi verificată. Încearcă din nou.";
constexpr std::string_view kFailed = "Actualizarea a eșuat";
constexpr std::string_view kRetry = "Încearcă din nou";
constexpr std::string_view kOpening = "Se deschide jocul…";
constexpr std::string_view kUpdateNow = "Actualizează acum";
constexpr std::string_view kCountdown = "Este disponibilă o actualizare.\nJocul se deconectează în {0} s.";
constexpr std::string_view kClosing = "Se închide sesiunea pentru actualizare…";
// What the player reads when a launch fails in a way no patch step reported: the check's own generic failure.
constexpr std::string_view kLaunchFailed = "Actualizarea nu a putut fi verificată. Încearcă din nou.";

constexpr std::string_view kTheme = "TamskoPatchTheme";
constexpr Platform::Vec2 kReferenceResolution{1280, 720};
// Height only: the patch UI keeps its size on any aspect ratio.
constexpr float kMatchHeight = 1;
// In front of every panel of the game.
constexpr float kSortingOrder = 100;
constexpr float kIndeterminate = -1;
constexpr std::chrono::seconds kCountdownStep{1};

// Not an owner: Install sets it, and OnDestroy or the destructor clears it.
PatchBootstrap* instance = nullptr;

// Overlays and the language screen sit on the same UI root, so making this screen visible does not
// by itself put it above them.
void ShowInFront(PatchScreen& screen) {
  screen.Show();
  screen.BringToFront();
}

Platform::SceneManager& Scenes() { return Runtime::Current().Get<Platform::SceneManager>(); }

// The screen's three display callbacks, as the patch routines take them.
PatchCallbacks::Report StatusOf(PatchScreen& screen) {
  // Holds the screen by reference, as the two callbacks below do, so the screen must outlive the
  // routine that is given them.
  return [&screen](std::string text) { screen.SetStatus(std::move(text)); };
}
PatchCallbacks::Background BackgroundOf(PatchScreen& screen) {
  return [&screen](bool visible) { screen.ShowBackground(visible); };
}
PatchCallbacks::Progress ProgressOf(PatchScreen& screen) {
  return [&screen](float value) { screen.SetProgress(value); };
}

std::shared_ptr<Platform::PanelSettings> PatchPanelSettings() {
  auto settings = std::make_shared<Platform::PanelSettings>();
  settings->scaleMode = Platform::PanelSettings::ScaleMode::ScaleWithScreenSize;
  settings->referenceResolution = kReferenceResolution;
  settings->screenMatchMode = Platform::PanelSettings::ScreenMatchMode::MatchWidthOrHeight;
  settings->match = kMatchHeight;
  settings->sortingOrder = kSortingOrder;
  settings->themeStyleSheet = Runtime::Current().Get<Platform::BuiltinResources>().Load<Platform::StyleSheetAsset>(kTheme);
  return settings;
}

// The session closer's failure is its own: the reload goes on, so the content still gets patched.
void CloseSession() {
  // Reload calls this before it loads the boot scene, while the map's own objects can still be
  // found. No closer means there is no session to end.
  PatchSessionCloser* closer = Scenes().FindFirst<PatchSessionCloser>();
  if (closer == nullptr) return;
  try {
    closer->CloseForPatch();
  } catch (...) {
    PatchCallbacks::Warn("session close failed", std::current_exception());
  }
}

}  // namespace

const std::string PatchBootstrap::DefaultHost = KELVOX_DEFAULT_HOST;

// Also here: a component destroyed before it ever woke gets no OnDestroy.
PatchBootstrap::~PatchBootstrap() {
  // The comparison keeps a dying component from clearing the pointer of another one that has taken
  // its place.
  if (instance == this) instance = nullptr;
}

void PatchBootstrap::Install() {
  if (!PatchContent::Enabled() || instance != nullptr) return;
  Platform::SceneObject& object = Scenes().CreateObject(std::string(ObjectName));
  object.KeepAcrossLoads();
  // Set at once rather than in Start, so a second Install before the first frame already sees a
  // patcher.
  instance = &object.AddComponent<PatchBootstrap>();
}

PatchBootstrap* PatchBootstrap::Instance() { return instance; }

std::string PatchBootstrap::Host() {
  if (!Runtime::Exists()) return DefaultHost;
  const std::optional<std::string> stored =
      Runtime::Current().Get<Platform::Preferences>().GetString(HostPreference);
  // Validity is tested on reading, because ChangeHost stores its argument as given; an invalid
  // stored name falls back to the default here.
  return stored && HostName::Valid(*stored) ? *stored : DefaultHost;
}

void PatchBootstrap::ChangeHost(std::string host) {
  if (instance == nullptr) return;
  auto& preferences = Runtime::Current().Get<Platform::Preferences>();
  preferences.SetString(HostPreference, host);
  preferences.Save();
  // Before its first frame the patcher has not begun: its launch reads the stored host.
  if (instance->screen_ == nullptr) return;
  // Stopping comes first: a Watch or a waiting retry left running would later start a second chain
  // beside this one.
  instance->StopAllRoutines();
  instance->Next(instance->Reload());
}

PatchScreen& PatchBootstrap::ShowOverlay(std::string title) {
  if (instance == nullptr || instance->ui_ == nullptr) {
    throw Platform::Error(Platform::ErrorKind::InvalidOperation, "No patcher runs to show a patch screen on.");
  }
  auto& screen = instance->ui_->Root().Add<PatchScreen>(&AndroidPatchDownload::ContinueInBackground);
  screen.SetTitle(std::move(title));
  return screen;
}

void PatchBootstrap::Start() {
  BuildUi();
  if (GameText::HasSelection()) {
    Begin();
    return;
  }
  screen_->Hide();
  // The choice may arrive after the patcher is gone, so the callback holds a Ref and tests it
  // instead of capturing a bare this.
  FirstLanguageScreen::Show(ui_->Root(), [self = Platform::Ref<PatchBootstrap>(this)] {
    if (self) self->Begin();
  });
}

void PatchBootstrap::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PatchBootstrap::BuildUi() {
  Platform::SceneObject& input = Object().OwnerScene().CreateObject(std::string(InputObjectName), &Object());
  input.AddComponent<Platform::UiEventSystem>();
  input.AddComponent<Platform::UiInputModule>();

  ui_ = &Object().AddComponent<Platform::UiDocument>(PatchPanelSettings());
  ui_->Root().SetFont(Runtime::Current().Get<Platform::BuiltinResources>().RuntimeFont());
  screen_ = &ui_->Root().Add<PatchScreen>(&AndroidPatchDownload::ContinueInBackground);
}

void PatchBootstrap::Begin() {
  // Set again here, so that it follows a language chosen on this run.
  screen_->Background().SetText(GameText::T(PatchScreen::BackgroundCaption));
  Next(Launch());
}

// Does not wait for the new routine. A step calls this last and then ends, so going round from
// Launch to Reload for hours never nests one routine inside another.
void PatchBootstrap::Next(Routine step) { StartRoutine(std::move(step)); }

Platform::Subscription PatchBootstrap::OfferPrimary(std::string caption, std::function<void()> click) {
  Platform::Button& primary = screen_->Primary();
  primary.SetText(std::move(caption));
  // The caption and click are in place before the button appears. The caller has to keep the
  // returned handle for as long as the button should react.
  Platform::Subscription hook = primary.OnClick(std::move(click));
  screen_->ShowPrimary(true);
  return hook;
}

// Whatever fails outside the patch steps' own reports still ends with the retry button, never a stuck screen.
Routine PatchBootstrap::Launch() {
  // C++ forbids co_await inside a catch block, so the exception is carried out of it and the retry
  // is awaited afterwards.
  std::exception_ptr unexpected;
  try {
    co_await LaunchSteps();
  } catch (...) {
    unexpected = std::current_exception();
  }
  if (!unexpected) co_return;
  PatchCallbacks::Warn("launch failed", unexpected);
  co_await OfferRetry(GameText::T(kLaunchFailed), false);
}

Routine PatchBootstrap::LaunchSteps() {
  PatchScreen& screen = *screen_;
  ShowInFront(screen);
  screen.ShowBackground(false);
  screen.ShowPrimary(false);
  screen.SetTitle(GameText::T(kPreparing));
  screen.SetProgress(kIndeterminate);

  // Lives in this routine's frame across the awaits, which lets the callbacks fill it by
  // reference. Error and release both empty means the content is ready to play.
  CheckOutcome outcome;
  co_await PatchContent::Check(
      Host(), StatusOf(screen), [&outcome](std::optional<std::string> error) { outcome.error = std::move(error); },
      BackgroundOf(screen),
      [&outcome](std::string origin, AndroidClientUpdate::Release release) {
        outcome.updateOrigin = std::move(origin);
        outcome.release = std::move(release);
      },
      ProgressOf(screen));
  // Runs before the error test because a failed client package reports through the same
  // outcome.error. The release stays set in that case, so OfferRetry keeps the mandatory-update
  // title.
  if (outcome.release) co_await InstallClient(outcome.updateOrigin, *outcome.release, outcome);
  if (outcome.error) {
    co_await OfferRetry(std::move(*outcome.error), outcome.release.has_value());
    co_return;
  }
  if (!outcome.release) co_await OpenFirstMap();
}

// Returns only when the package failed (with the error set): a verified one waits for the installer for good,
// since the old client may not enter the game.
Routine PatchBootstrap::InstallClient(const std::string& origin, const AndroidClientUpdate::Release& release,
                                      CheckOutcome& outcome) {
  PatchScreen& screen = *screen_;
  screen.SetTitle(GameText::T(kMandatory));
  // Zero stands for "no verified package": it changes only if Fetch hands over a job id.
  int64_t jobId = 0;
  co_await AndroidClientUpdate::Fetch(origin, release, StatusOf(screen), BackgroundOf(screen),
                                      [&jobId](int64_t id) { jobId = id; }, ProgressOf(screen));
  if (jobId == 0) {
    outcome.error = GameText::T(kClientUnverified);
    co_return;
  }
  screen.SetStatus(GameText::T(kClientReady));
  // The handle lives as long as this routine, so the button can be pressed again if the installer
  // was dismissed; each press shows the text OpenInstaller returns.
  const Platform::Subscription install = OfferPrimary(GameText::T(kInstall), [&screen, jobId] {
    screen.SetStatus(AndroidClientUpdate::OpenInstaller(jobId));
  });
  // The condition never holds, so only stopping the routine, as ChangeHost does, ends this wait.
  co_await Platform::WaitUntil{[] { return false; }};
}

Routine PatchBootstrap::OfferRetry(std::string error, bool keepTitle) {
  PatchScreen& screen = *screen_;
  if (!keepTitle) screen.SetTitle(GameText::T(kFailed));
  screen.SetProgress(kIndeterminate);
  screen.SetStatus(std::move(error));
  bool retry = false;
  Platform::Subscription click = OfferPrimary(GameText::T(kRetry), [&retry] { retry = true; });
  co_await Platform::WaitUntil{[&retry] { return retry; }};
  // Unhooked before the relaunch, since the handler writes to a local of this routine, which is
  // about to end.
  click.Reset();
  Next(Launch());
}

Routine PatchBootstrap::OpenFirstMap() {
  // Reached only when the check returned neither an error nor a release, so there is no pending
  // client package to name as the one to keep.
  AndroidClientUpdate::CleanPending(std::nullopt);
  screen_->SetStatus(GameText::T(kOpening));
  const std::shared_ptr<Platform::AsyncOperation> load = Scenes().LoadSceneAsync(FirstMap);
  co_await load;
  if (load->Failed()) {
    // Travels up through LaunchSteps to Launch, which logs it and offers the retry. The screen is
    // still visible then, because it is hidden only after a successful load.
    throw Platform::Error(Platform::ErrorKind::InvalidOperation, fmt::format("The map {} did not open.", FirstMap));
  }
  screen_->Hide();
  Next(Watch());
}

Routine PatchBootstrap::Watch() {
  PatchContent::Update found = PatchContent::Update::None;
  while (found == PatchContent::Update::None) {
    // The wait precedes the check, so the first one comes a full interval after the map opened. A
    // check that leaves found at None just starts another round.
    co_await Platform::WaitRealtime{WatchSeconds};
    co_await PatchContent::CheckForUpdate([&found](PatchContent::Update update) { found = update; });
  }
  if (found == PatchContent::Update::Client) {
    // A new client gets no countdown: Reload follows at once and brings the screen up with this
    // title.
    screen_->SetTitle(GameText::T(kMandatory));
  } else {
    co_await CountDown();
  }
  Next(Reload());
}

Routine PatchBootstrap::CountDown() {
  PatchScreen& screen = *screen_;
  screen.SetTitle(GameText::T(kPreparing));
  screen.SetProgress(kIndeterminate);
  // A member, so a press from an earlier countdown would otherwise still count and end this one
  // immediately.
  updateNow_ = false;
  const Platform::Subscription click = OfferPrimary(GameText::T(kUpdateNow), [this] { updateNow_ = true; });
  ShowInFront(screen);
  const Platform::MonotonicClock& clock = Runtime::Current().Clock();
  // Shows 10, 9 and so on down to 1, one second each. A press while 7 is shown wakes the wait at
  // once and also fails the loop test, so 6 is never shown.
  for (int32_t count = CountdownSeconds; count > 0 && !updateNow_; --count) {
    screen.SetStatus(GameText::F(kCountdown, count));
    const Platform::Deadline second(clock, kCountdownStep);
    co_await Platform::WaitUntil{[this, &second] { return updateNow_ || second.Expired(); }};
  }
}

Routine PatchBootstrap::Reload() {
  PatchScreen& screen = *screen_;
  ShowInFront(screen);
  // Removes the update button that CountDown left visible; its click was unhooked when that
  // routine ended.
  screen.ShowPrimary(false);
  screen.SetProgress(kIndeterminate);
  screen.SetStatus(GameText::T(kClosing));
  CloseSession();
  // A first scene that does not load leaves the map in place; patching goes on all the same.
  co_await Scenes().LoadSceneAsync(BootScene);
  PatchContent::Reset();
  // Launch reads Host() afresh, which is how a reload after ChangeHost reaches the new host.
  Next(Launch());
}

}  // namespace Kelvox::Network
