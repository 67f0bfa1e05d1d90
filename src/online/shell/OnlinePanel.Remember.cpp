// The remembered login: saved at the first roster of a login made with "Ține-mă minte" on, refilled on the front
// door, forgotten when the server refuses that account's password or the toggle goes off.

#include "online/shell/OnlinePanel.h"
#include "online/shell/RememberedLoginStore.h"
#include "platform/text/WhiteSpace.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"

namespace Kelvox::Network {

bool OnlinePanel::RememberOn() const { return rememberLogin_ && rememberLogin_->Value(); }

void OnlinePanel::SaveRememberedLogin() {
  std::optional<PendingLogin> pending = std::move(pendingRememberedLogin_);
  pendingRememberedLogin_.reset();
  if (!pending || !RememberOn()) return;
  RememberedLoginStore::Save(pending->login, pending->host, pending->password);
}

void OnlinePanel::RestoreRememberedPassword() {
  if (!login_ || !password_) return;
  const std::string login(Platform::Text::TrimWhiteSpace(login_->Value()));
  const std::optional<Platform::SecretBytes> restored = RememberedLoginStore::Restore(login, ServerAddress());
  if (!restored) return;
  password_->SetValueWithoutNotify(restored->View());
  autofilledPassword_ = !password_->Value().empty();
}

void OnlinePanel::ForgetRememberedPassword(const std::string& login) { RememberedLoginStore::ForgetPassword(login); }

}  // namespace Kelvox::Network
