#pragma once
// The local game server's state, shared by all its connections: the accounts, the ticket each authentication
// granted, every account's empire and roster, which accounts are in a game session, and the script each game
// port enters characters by. Thread-safe.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/AccountStore.h"
#include "devserver/ActorScript.h"
#include "devserver/EntryScript.h"
#include "devserver/RosterCharacter.h"
#include "devserver/ServerPackets.h"

namespace Kelvox::DevServer {

class GameWorld {
 public:
  // The deletion code of every development character.
  static constexpr std::string_view DeleteCode = "1234567";
  static constexpr size_t ClientKeyBytes = 16;
  static constexpr std::string_view AlreadyStatus = "ALREADY";

  explicit GameWorld(AccountStore accounts = AccountStore(), EntryScript entry = EntryScript::Default(),
                     ActorScript actors = ActorScript::Default());

  struct Authentication {
    std::string Status;     // "OK", "NOID" or "WRONGPWD"
    uint32_t LoginKey = 0;  // fresh and nonzero for every accepted login
  };
  // Checks the account and, when it is accepted, makes (login key, client key) the account's ticket.
  Authentication Authenticate(const std::string& login, std::string_view password, std::span<const uint8_t> clientKey);
  // Only the last ticket granted to the account is accepted.
  bool AcceptsTicket(const std::string& login, uint32_t loginKey, std::span<const uint8_t> clientKey) const;

  // Marks the account as in a game session. A session that still holds it is given up to `wait` to end (a
  // client that reconnects has closed its old connection, but that session may not have noticed yet); false
  // when it still holds the account then.
  bool BeginSession(const std::string& login, std::chrono::milliseconds wait = {});
  void EndSession(const std::string& login);
  // Waits up to `wait` until the account is in no game session; true when it is not.
  bool WaitForSessionEnd(const std::string& login, std::chrono::milliseconds wait) const;

  // The next `count` game logins with a valid ticket are answered with `status`: by default "ALREADY", as if
  // another session still held the account; any other code the server may give ("VERSION", "NOID", ...) works
  // the same way. std::invalid_argument for an empty status or one wider than the packet's status field.
  void RefuseNextGameLogins(int count, std::string status = std::string(AlreadyStatus));
  // The status of the next refusal, and one refusal fewer, while refusals remain.
  std::optional<std::string> TakeGameLoginRefusal();

  uint8_t Empire(const std::string& login) const;
  ServerPackets::Roster Roster(const std::string& login) const;
  std::optional<RosterCharacter> CharacterIn(const std::string& login, uint8_t slot) const;

  // Stores the empire of an account without characters; false (nothing stored) otherwise.
  bool ChooseEmpire(const std::string& login, uint8_t empire);
  enum class Creation { Created, NameTaken, Refused };
  // Creates a level-1 character at its empire's starting point on `port`.
  Creation Create(const std::string& login, uint8_t slot, const std::string& name, uint16_t race, uint16_t port);
  bool Delete(const std::string& login, uint8_t slot, std::string_view code);

  // Gives the game port `port` an entry script of its own; every other port keeps the one the world was made
  // with. Safe while serving: a session enters by the script its port had when the character was selected.
  void SetEntry(int port, EntryScript script);
  // The script a character selected on game port `port` enters by.
  std::shared_ptr<const EntryScript> Entry(int port) const;
  const ActorScript& Actors() const { return actors_; }

 private:
  struct Account {
    uint8_t empire = 0;
    ServerPackets::Roster roster{};
    uint32_t loginKey = 0;
    std::array<uint8_t, ClientKeyBytes> clientKey{};
  };
  Account& AccountOf(const std::string& login);
  const Account* Find(const std::string& login) const;
  bool NameInUse(const std::string& name) const;

  AccountStore accounts_;
  std::shared_ptr<const EntryScript> entry_;
  std::map<int, std::shared_ptr<const EntryScript>> portEntries_;
  ActorScript actors_;
  mutable std::mutex mutex_;
  mutable std::condition_variable sessionEnded_;
  std::map<std::string, Account> states_;
  std::set<std::string> inSession_;
  int refusals_ = 0;
  std::string refusalStatus_{AlreadyStatus};
  uint32_t nextId_ = 1001;
};

}  // namespace Kelvox::DevServer
