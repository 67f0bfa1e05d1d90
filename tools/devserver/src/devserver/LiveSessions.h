#pragma once
// The game connection each account plays on now, so that the server's owner (a test, mostly) can send into a
// live session or hang it up from another thread. Thread-safe.

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace Kelvox::DevServer {

class GameSession;

class LiveSessions {
 public:
  // The newest session of an account replaces an older one that has not ended yet.
  void Add(const std::string& login, GameSession& session);
  // Forgets `session`, unless a newer one of the account has replaced it.
  void Remove(const std::string& login, const GameSession& session);
  // Runs `use` on the account's session while it cannot end; false when the account has none.
  bool With(const std::string& login, const std::function<void(GameSession&)>& use);

 private:
  std::mutex mutex_;
  std::map<std::string, GameSession*> sessions_;
};

}  // namespace Kelvox::DevServer
