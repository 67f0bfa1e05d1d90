/*
 * Drives the online panel's login form one look at a time, then watches the patch screen and the
 * character list until the login has an outcome. Look keeps trying LogIn, which returns false
 * until the panel has a document and is open. Once the button is pressed, pressed_ sends later
 * looks straight to Follow. Meanwhile the update handler stores the roster, which Follow prints
 * when the list is displayed.
 */
#include "AndroidLogin.h"

#include <fmt/format.h>

#include <utility>

#include "Transcript.h"
#include "UpdateLine.h"
#include "content/ActorCatalog.h"
#include "content/PatchContent.h"
#include "online/shell/OnlinePanel.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiDriver.h"

namespace Kelvox::Client {

namespace {

using Kind = Network::OnlineSession::UpdateKind;

using Network::OnlinePanel;

bool PremiumMounted() {
  const auto& premium = Network::PatchContent::Premium();
  return premium && premium->Contains(Network::ActorCatalog::PremiumMounts);
}

}  // namespace

AndroidLogin::AndroidLogin(const ClientOptions& options, Platform::SecretBytes password)
    : options_(options), password_(std::move(password)) {}

// Defined here because the header only forward-declares UiDriver, and unique_ptr needs the
// complete type to delete it.
AndroidLogin::~AndroidLogin() = default;

AndroidLogin::Outcome AndroidLogin::Look(Platform::Element& patcherRoot) {
  if (!pressed_ && !LogIn()) return Outcome::Waiting;
  return Follow(patcherRoot);
}

// The front door is there once the map's panel has been initialized and shows its login form.
bool AndroidLogin::LogIn() {
  if (panel_ == nullptr) {
    panel_ = Platform::Runtime::Current().Get<Platform::SceneManager>().FindFirst<OnlinePanel>();
    if (panel_ == nullptr || panel_->Document() == nullptr) {
      // A panel without a document is forgotten, so the next look searches again instead of
      // skipping the setup below.
      panel_ = nullptr;
      return false;
    }
    handled_ = panel_->UpdateHandled.Connect([this](const Update& update) { Handled(update); });
    ui_ = std::make_unique<Platform::UiDriver>(*panel_->Document());
  }
  if (!panel_->IsOpen()) return false;
  ui_->Type(OnlinePanel::LoginName, options_.login);
  ui_->Type(OnlinePanel::PasswordName, password_.View());
  // The password can be typed only once: the early returns come before this point, and pressed_
  // keeps LogIn from running again.
  password_.Wipe();
  const std::string caption = ui_->Get<Platform::Button>(OnlinePanel::ConnectName).Text();
  ui_->Click(OnlinePanel::ConnectName);
  pressed_ = true;
  Transcript::Say(fmt::format("Pressed \"{0}\": {1}", caption, Status()));
  return true;
}

AndroidLogin::Outcome AndroidLogin::Follow(Platform::Element& patcherRoot) {
  const bool overlay = screens_.Print(PatchTranscript::Displayed(patcherRoot));
  // Reported only on the look where the overlay goes from shown to hidden, so the line is not
  // repeated every frame.
  if (overlayShown_ && !overlay && PremiumMounted()) {
    Transcript::Say(fmt::format("Premium: {} is mounted.", Network::ActorCatalog::PremiumMounts));
  }
  overlayShown_ = overlay;
  if (ui_->Get(OnlinePanel::CharacterListName).Displayed()) {
    if (!PremiumMounted()) {
      Transcript::Say("Roster shown before the premium pack.");
      return Outcome::Stopped;
    }
    if (roster_) {
      for (const std::string& line : UpdateLine::Describe(*roster_)) Transcript::Say(line);
    }
    return Outcome::AtRoster;
  }
  // Follow also runs in the same look as the press, so a click that leaves the panel without a
  // session stops at once with the status text.
  if (panel_->Session() != nullptr) return Outcome::Waiting;
  Transcript::Say("Status: " + Status());
  return Outcome::Stopped;
}

void AndroidLogin::Handled(const Update& update) {
  if (update.Kind == Kind::Roster) roster_ = update;
  if (update.Kind == Kind::Failed) {
    for (const std::string& line : UpdateLine::Describe(update)) Transcript::Say(line);
  }
}

std::string AndroidLogin::Status() const { return ui_->Get<Platform::Label>(OnlinePanel::StatusName).Text(); }

}  // namespace Kelvox::Client
