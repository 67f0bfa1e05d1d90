#include "online/shell/OnlinePatchGate.h"

#include <exception>
#include <utility>

#include "content/GameText.h"
#include "content/PatchBootstrap.h"
#include "content/PatchContent.h"
#include "online/shell/OnlinePanel.h"
#include "world/MapPicker.h"

namespace Kelvox::Network {

namespace {

using Platform::Routine;
using Platform::SecretBytes;
using Platform::Subscription;

// A failed check shows no bar.
constexpr float kNoBar = -1;

}  // namespace

class OnlinePatchGate::StepScope {
 public:
  StepScope(OnlinePatchGate& gate, uint64_t step) : gate_(gate), step_(step) {}
  ~StepScope() { gate_.Forget(step_); }
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  OnlinePatchGate& gate_;
  uint64_t step_;
};

OnlinePatchGate::~OnlinePatchGate() {
  StopStep();
  ClosePatchScreen();
}

void OnlinePatchGate::CheckPatch(std::string host, Resume resume) {
  if (Running()) return;
  const uint64_t step = BeginStep();
  Launch(step, CheckSteps(step, std::move(host), std::move(resume)));
}

void OnlinePatchGate::PreparePremiumRoster(OnlineSession::Update roster, std::string host, SecretBytes login,
                                           SecretBytes password, ApplyRoster apply) {
  // A login only reaches its roster from the front door, after any check; an earlier step left over is stale.
  StopStep();
  heldRoster_ = std::move(roster);
  const uint64_t step = BeginStep();
  Launch(step, PremiumSteps(step, std::move(host), std::move(login), std::move(password), std::move(apply)));
}

bool OnlinePatchGate::HoldRoster(const OnlineSession::Update& roster) {
  if (!heldRoster_) return false;
  heldRoster_ = roster;
  return true;
}

void OnlinePatchGate::ClearPatchSession() {
  StopStep();
  ClosePatchScreen();
  PatchContent::EndSession();
}

Subscription OnlinePatchGate::ShowPatchScreen(std::string title, std::function<void()> retry) {
  ClosePatchScreen();
  try {
    screen_ = &PatchBootstrap::ShowOverlay(std::move(title));
  } catch (...) {
    PatchCallbacks::Warn("patch screen unavailable", std::current_exception());
  }
  if (panel_.Touch() && panel_.Picker() != nullptr) panel_.Picker()->SetOnlineState(true, false);
  PatchScreen* screen = Screen();
  if (screen == nullptr) return {};
  screen->Primary().SetText(GameText::T(RetryCaption));
  if (!retry) return {};
  return screen->Primary().OnClick(std::move(retry));
}

void OnlinePatchGate::ClosePatchScreen() {
  if (PatchScreen* screen = Screen()) screen->RemoveFromHierarchy();
  screen_.Reset();
}

uint64_t OnlinePatchGate::BeginStep() {
  running_ = ++lastStep_;
  return running_;
}

void OnlinePatchGate::Launch(uint64_t step, Routine routine) {
  const Platform::RoutineId id = panel_.StartRoutine(std::move(routine));
  // Ended within its first step: nothing is left to stop.
  if (running_ != step) return;
  if (id == 0) {
    // Never ran (the panel's object is inactive): nothing of the step may stay behind.
    Forget(step);
    ClosePatchScreen();
    return;
  }
  patchOperation_ = id;
}

void OnlinePatchGate::Forget(uint64_t step) {
  if (running_ != step) return;
  running_ = 0;
  patchOperation_ = 0;
  heldRoster_.reset();
}

void OnlinePatchGate::StopStep() {
  // Stopping destroys the routine's frame, whose scope forgets the step; a step still being set up has no
  // routine yet and is forgotten here.
  if (patchOperation_ != 0) panel_.StopRoutine(patchOperation_);
  if (running_ != 0) Forget(running_);
}

Routine OnlinePatchGate::CheckSteps(uint64_t step, std::string host, Resume resume) {
  const StepScope scope(*this, step);
  bool retry = false;
  Subscription click = ShowPatchScreen(GameText::T(CheckTitle), [&retry] { retry = true; });
  std::optional<std::string> failure;
  co_await PatchContent::Check(
      host, StatusOf(), [&failure](std::optional<std::string> text) { failure = std::move(text); }, BackgroundOf(),
      nullptr, ProgressOf());
  if (!failure) {
    Forget(step);
    ClosePatchScreen();
    if (resume) resume();
    co_return;
  }
  PatchScreen* screen = Screen();
  if (screen == nullptr) {
    Forget(step);
    panel_.SetStatus(*failure);
    co_return;
  }
  screen->SetStatus(std::move(*failure));
  screen->SetProgress(kNoBar);
  screen->ShowPrimary(true);
  co_await Platform::WaitUntil{[&retry] { return retry; }};
  click.Reset();
  // The retry is a gate of its own, on a new screen: this step gives way first.
  Forget(step);
  CheckPatch(std::move(host), std::move(resume));
}

Routine OnlinePatchGate::PremiumSteps(uint64_t step, std::string host, SecretBytes login, SecretBytes password,
                                      ApplyRoster apply) {
  const StepScope scope(*this, step);
  const Subscription noRetry = ShowPatchScreen(GameText::T(PremiumTitle), {});
  std::optional<std::string> failure;
  co_await PatchContent::LoadPremium(
      std::move(host), std::move(login), std::move(password), StatusOf(),
      [&failure](std::optional<std::string> text) { failure = std::move(text); }, BackgroundOf(), ProgressOf());
  std::optional<OnlineSession::Update> roster = std::exchange(heldRoster_, std::nullopt);
  // Forgotten first: the disconnect below ends the patch session, which must not stop this routine from inside.
  Forget(step);
  ClosePatchScreen();
  if (failure) {
    panel_.Disconnect(*failure);
    co_return;
  }
  if (roster && apply) apply(*roster);
}

PatchCallbacks::Report OnlinePatchGate::StatusOf() {
  return [this](std::string text) {
    if (PatchScreen* screen = Screen()) screen->SetStatus(std::move(text));
  };
}

PatchCallbacks::Background OnlinePatchGate::BackgroundOf() {
  return [this](bool visible) {
    if (PatchScreen* screen = Screen()) screen->ShowBackground(visible);
  };
}

PatchCallbacks::Progress OnlinePatchGate::ProgressOf() {
  return [this](float value) {
    if (PatchScreen* screen = Screen()) screen->SetProgress(value);
  };
}

}  // namespace Kelvox::Network
