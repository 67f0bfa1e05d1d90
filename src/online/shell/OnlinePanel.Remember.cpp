// The remembered login: saved at the first roster of a login made with "Ține-mă minte" on, refilled on the front
// door and after a disconnect, forgotten when the server refuses that account's password or the toggle goes off.

#include "online/shell/OnlinePanel.h"
#include "online/shell/RememberedGamePassword.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"

namespace Kelvox::Network {

namespace {

Platform::Preferences& Store() { return Platform::Runtime::Current().Get<Platform::Preferences>(); }

}  // namespace

bool OnlinePanel::RememberOn() const { return rememberLogin_ && rememberLogin_->Value(); }

std::string OnlinePanel::StoredLogin() { return Store().GetString(RememberedLogin).value_or(""); }

void OnlinePanel::SaveRememberedLogin() {
  std::optional<PendingLogin> pending = std::move(pendingRememberedLogin_);
  pendingRememberedLogin_.reset();
  if (!pending || !RememberOn()) return;
  RememberedGamePassword::Store(Store(), pending->login, pending->host, pending->password);
}

void OnlinePanel::RestoreRememberedPassword() {
  if (!login_ || !password_) return;
  const std::optional<Platform::SecretBytes> restored =
      RememberedGamePassword::Recall(Store(), ServerAddress(), login_->Value());
  if (!restored) return;
  password_->SetValueWithoutNotify(restored->View());
  autofilledPassword_ = !password_->Value().empty();
}

void OnlinePanel::ForgetRememberedPassword(const std::string& login) {
  if (login != StoredLogin()) return;
  Platform::Preferences& store = Store();
  store.DeleteKey(RememberedPassword);
  store.Save();
}

void OnlinePanel::ForgetRememberedLogin() {
  Platform::Preferences& store = Store();
  store.DeleteKey(RememberedLogin);
  store.DeleteKey(RememberedPassword);
  store.Save();
  if (autofilledPassword_ && password_) password_->SetValue("");
}

}  // namespace Kelvox::Network
