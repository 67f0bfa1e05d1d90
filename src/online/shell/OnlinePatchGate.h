#pragma once
// The online panel's content steps on a patched build, each shown on a patch screen of its own on the patcher's
// UI root: the check of the game host before the front door, with a retry after a failure, and the premium pack
// mounted with the account's login and password before the first roster of a login is shown. Both run as one
// routine of the panel at a time; stopping it (every disconnect, the panel's end) stops the content routine
// inside it and unhooks the retry, and the premium session ends with it. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "content/PatchCallbacks.h"
#include "content/PatchScreen.h"
#include "online/shell/PatchGate.h"
#include "platform/core/Subscription.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"

namespace Kelvox::Network {

class OnlinePanel;

class OnlinePatchGate final : public PatchGate {
 public:
  static constexpr std::string_view CheckTitle = "Actualizare joc";
  static constexpr std::string_view PremiumTitle = "Descărcare resurse";
  static constexpr std::string_view RetryCaption = "Încearcă din nou";

  explicit OnlinePatchGate(OnlinePanel& panel) : panel_(panel) {}
  ~OnlinePatchGate() override;
  OnlinePatchGate(const OnlinePatchGate&) = delete;
  OnlinePatchGate& operator=(const OnlinePatchGate&) = delete;

  void CheckPatch(std::string host, Resume resume) override;
  void PreparePremiumRoster(OnlineSession::Update roster, std::string host, Platform::SecretBytes login,
                            Platform::SecretBytes password, ApplyRoster apply) override;
  bool HoldRoster(const OnlineSession::Update& roster) override;
  void ClearPatchSession() override;
  bool Running() const override { return running_ != 0; }

  // Closes an earlier screen and opens one with `title`; its primary button reads "Încearcă din nou" and, with a
  // retry, runs it when pressed for as long as the returned handle lives. On touch the scene entry hears that the
  // panel is open. When no screen can be shown (no patcher runs) one warning is logged and the steps go on
  // without one.
  [[nodiscard]] Platform::Subscription ShowPatchScreen(std::string title, std::function<void()> retry);
  // Removes the screen; one already gone is skipped.
  void ClosePatchScreen();

  // The open screen, or null; the routine that runs a step, or 0.
  PatchScreen* Screen() const { return screen_.Get(); }
  Platform::RoutineId Operation() const { return patchOperation_; }

 private:
  // Forgets its step when the routine ends or is stopped, unless a newer step has taken over.
  class StepScope;

  // A new step takes over: its serial, and then its routine, run on the panel.
  uint64_t BeginStep();
  void Launch(uint64_t step, Platform::Routine routine);
  void Forget(uint64_t step);
  void StopStep();
  Platform::Routine CheckSteps(uint64_t step, std::string host, Resume resume);
  Platform::Routine PremiumSteps(uint64_t step, std::string host, Platform::SecretBytes login,
                                 Platform::SecretBytes password, ApplyRoster apply);

  // The screen's callbacks for the content routines; a screen that is gone is told nothing.
  PatchCallbacks::Report StatusOf();
  PatchCallbacks::Background BackgroundOf();
  PatchCallbacks::Progress ProgressOf();

  OnlinePanel& panel_;
  Platform::Ref<PatchScreen> screen_{};
  Platform::RoutineId patchOperation_ = 0;
  // The step running (a serial of this gate's steps), 0 when none.
  uint64_t running_ = 0;
  uint64_t lastStep_ = 0;
  // The roster the premium step holds back.
  std::optional<OnlineSession::Update> heldRoster_{};
};

}  // namespace Kelvox::Network
