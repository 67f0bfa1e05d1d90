/*
 * Maps logins to sessions it doesn't own, so a session must be removed before it is destroyed.
 */
#include "devserver/LiveSessions.h"

namespace Kelvox::DevServer {

void LiveSessions::Add(const std::string& login, GameSession& session) {
  const std::lock_guard lock(mutex_);
  sessions_[login] = &session;
}

void LiveSessions::Remove(const std::string& login, const GameSession& session) {
  const std::lock_guard lock(mutex_);
  const auto found = sessions_.find(login);
  if (found != sessions_.end() && found->second == &session) sessions_.erase(found);
}

bool LiveSessions::With(const std::string& login, const std::function<void(GameSession&)>& use) {
  const std::lock_guard lock(mutex_);
  const auto found = sessions_.find(login);
  if (found == sessions_.end()) return false;
  // Runs under the mutex, which makes Remove wait until it returns; `use` must not call back into
  // this object.
  use(*found->second);
  return true;
}

}  // namespace Kelvox::DevServer
