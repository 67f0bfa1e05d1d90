#pragma once
// The Android patcher: one object kept across scene loads ("Tamsko patcher") that brings the content up to date
// before any map is played (language on a first run, manifest check, a mandatory client or the packs, the first
// map), re-checks every minute and, when the content changed, counts down, closes the session and patches again.
// It also tells the online panel which host to use and lends it its UI root for further patch screens. Off
// Android none of it exists.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/PatchContent.h"
#include "content/PatchScreen.h"

#include "platform/core/Subscription.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"
#include "platform/ui/UiDocument.h"

namespace Kelvox::Network {

class PatchBootstrap : public Platform::Component {
 public:
  // The built-in patch and game host (a deployment setting chosen when the client is built).
  static const std::string DefaultHost;
  static constexpr std::string_view HostPreference = "Kelvox.AndroidHost";
  static constexpr std::string_view FirstMap = PatchContent::FirstMap;
  static constexpr std::string_view ObjectName = "Tamsko patcher";
  static constexpr std::string_view InputObjectName = "Patch input";
  // How often the running game asks the patch host for new content, and how long the player is warned before
  // the session closes for it (real time, so a paused game keeps counting).
  static constexpr double WatchSeconds = 60;
  static constexpr int32_t CountdownSeconds = 10;
  // The application's own first scene, where a reload for new content starts over.
  static constexpr int BootScene = 0;

  ~PatchBootstrap() override;

  // The run-on-load hook (Runtime::AddBeforeFirstScene): on Android creates the patcher object, kept across
  // loads, with this component. Elsewhere, or when a patcher already runs, it does nothing.
  static void Install();
  // The running patcher; null off Android.
  static PatchBootstrap* Instance();

  // The stored host when it is a valid host name, else DefaultHost.
  static std::string Host();
  // Stores and saves the host, stops the patcher's routines and reloads; before the patcher's first frame its
  // launch reads the stored host anyway. Nothing without a patcher.
  static void ChangeHost(std::string host);
  // A new patch screen with that title on the patcher's UI root, for the online panel's own patch steps.
  // Error(InvalidOperation) without a running patcher.
  static PatchScreen& ShowOverlay(std::string title);

  // The patcher's own screen and its UI document, whose root hosts every patch screen; valid from Start on.
  PatchScreen& Screen() { return *screen_; }
  Platform::UiDocument& Document() { return *ui_; }

 protected:
  // Builds the input objects, the UI and the screen, then begins, after the language choice on a first run.
  void Start() override;
  void OnDestroy() override;

 private:
  // What the manifest check of one launch handed back.
  struct CheckOutcome {
    std::optional<std::string> error{};
    std::string updateOrigin{};
    std::optional<AndroidClientUpdate::Release> release{};
  };

  void BuildUi();
  void Begin();
  // The patch road. Each step that leads on starts the next as a routine of its own and ends, so the patcher
  // runs one chain at a time; a stopped step takes its click handler, request and file check with it.
  Platform::Routine Launch();
  Platform::Routine LaunchSteps();
  Platform::Routine InstallClient(const std::string& origin, const AndroidClientUpdate::Release& release,
                                  CheckOutcome& outcome);
  Platform::Routine OfferRetry(std::string error, bool keepTitle);
  Platform::Routine OpenFirstMap();
  Platform::Routine Watch();
  Platform::Routine CountDown();
  Platform::Routine Reload();
  void Next(Platform::Routine step);
  // Shows the primary button with this caption and click; the click is unhooked when the handle goes.
  [[nodiscard]] Platform::Subscription OfferPrimary(std::string caption, std::function<void()> click);

  Platform::UiDocument* ui_ = nullptr;
  PatchScreen* screen_ = nullptr;
  bool updateNow_ = false;
};

}  // namespace Kelvox::Network
