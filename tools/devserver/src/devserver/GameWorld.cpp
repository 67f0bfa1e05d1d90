/*
 * Keeps what the server remembers per login in one map and tracks running game sessions in a
 * separate set, both guarded by a single mutex. Authenticate stores a ticket there, and
 * AcceptsTicket later compares a game login against it. ChooseEmpire has to succeed before Create
 * can, because Create refuses an account whose empire is still 0. AccountOf, Find and NameInUse
 * don't lock: their callers already hold the mutex, which is not recursive.
 */
#include "devserver/GameWorld.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/crypto/SecureRandom.h"

namespace Kelvox::DevServer {

namespace {

// Races 0 to 7 are accepted. Builds has four rows, so two races share each: 1 and 5 both take the
// second.
constexpr uint16_t RaceCount = 8;
constexpr size_t ShortestName = 2;
constexpr size_t LongestName = 24;

struct StartingPoint {
  int32_t x = 0;
  int32_t y = 0;
};
// Indexed by empire 1..3.
constexpr std::array<StartingPoint, 4> StartingPoints{{{0, 0}, {12800, 25600}, {38400, 25600}, {25600, 51200}}};

// Strength, vitality, dexterity and intelligence of a new character, by race modulo 4.
struct Build {
  uint8_t strength = 0;
  uint8_t vitality = 0;
  uint8_t dexterity = 0;
  uint8_t intelligence = 0;
};
constexpr std::array<Build, 4> Builds{{{6, 4, 3, 3}, {4, 3, 6, 3}, {5, 3, 3, 5}, {3, 4, 3, 6}}};

// Length is counted in bytes. The cast matters because std::isalnum is undefined for negative
// values, which a plain char may hold.
bool ValidName(std::string_view name) {
  return name.size() >= ShortestName && name.size() <= LongestName &&
         std::ranges::all_of(name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

std::string Folded(std::string_view name) {
  std::string folded(name);
  std::ranges::transform(folded, folded.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return folded;
}

// Zero means "no ticket" in an account, and AcceptsTicket rejects it, so a zero draw is repeated.
uint32_t FreshLoginKey() {
  uint32_t key = 0;
  while (key == 0) Platform::SecureRandom::Fill(std::span(reinterpret_cast<uint8_t*>(&key), sizeof key));
  return key;
}

}  // namespace

GameWorld::GameWorld(AccountStore accounts, EntryScript entry, ActorScript actors)
    : accounts_(std::move(accounts)),
      entry_(std::make_shared<const EntryScript>(std::move(entry))),
      actors_(std::move(actors)) {}

void GameWorld::SetEntry(int port, EntryScript script) {
  auto shared = std::make_shared<const EntryScript>(std::move(script));
  const std::lock_guard lock(mutex_);
  portEntries_[port] = std::move(shared);
}

// Hands out shared ownership, so a script already obtained stays valid when SetEntry replaces the
// port's entry.
std::shared_ptr<const EntryScript> GameWorld::Entry(int port) const {
  const std::lock_guard lock(mutex_);
  const auto own = portEntries_.find(port);
  return own == portEntries_.end() ? entry_ : own->second;
}

// Inserts a blank account (empire 0, no characters, login key 0) on first use. Find is the lookup
// that leaves the map unchanged.
GameWorld::Account& GameWorld::AccountOf(const std::string& login) { return states_[login]; }

const GameWorld::Account* GameWorld::Find(const std::string& login) const {
  const auto found = states_.find(login);
  return found == states_.end() ? nullptr : &found->second;
}

GameWorld::Authentication GameWorld::Authenticate(const std::string& login, std::string_view password,
                                                  std::span<const uint8_t> clientKey) {
  std::string status = accounts_.Check(login, password);
  // A refused login returns before the account is touched, so a ticket granted earlier stays in
  // force.
  if (status != "OK") return {std::move(status), 0};
  const std::lock_guard lock(mutex_);
  Account& account = AccountOf(login);
  account.loginKey = FreshLoginKey();
  std::ranges::copy(clientKey.first(std::min(clientKey.size(), ClientKeyBytes)), account.clientKey.begin());
  return {"OK", account.loginKey};
}

bool GameWorld::AcceptsTicket(const std::string& login, uint32_t loginKey, std::span<const uint8_t> clientKey) const {
  const std::lock_guard lock(mutex_);
  const Account* account = Find(login);
  // The ranges comparison also compares lengths, so a client key that isn't exactly 16 bytes
  // fails. Acceptance doesn't use the ticket up; it holds until the next accepted Authenticate.
  return account != nullptr && account->loginKey != 0 && account->loginKey == loginKey &&
         std::ranges::equal(account->clientKey, clientKey);
}

bool GameWorld::BeginSession(const std::string& login, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // The wait releases the mutex, which lets EndSession get in and erase the login. With a zero
  // wait the set is simply checked.
  sessionEnded_.wait_for(lock, wait, [&] { return !inSession_.contains(login); });
  // After a timeout the login is still in the set, so the insertion fails and reports false. Test
  // and insertion share one lock, so two waiters can't both win the account.
  return inSession_.insert(login).second;
}

void GameWorld::EndSession(const std::string& login) {
  {
    const std::lock_guard lock(mutex_);
    inSession_.erase(login);
  }
  // Waiters may be waiting for different logins, so waking just one could wake the wrong one.
  sessionEnded_.notify_all();
}

bool GameWorld::WaitForSessionEnd(const std::string& login, std::chrono::milliseconds wait) const {
  std::unique_lock lock(mutex_);
  return sessionEnded_.wait_for(lock, wait, [&] { return !inSession_.contains(login); });
}

// A new call replaces whatever count and status remained; a count of 0 or less cancels pending
// refusals. A bad status throws before anything changes.
void GameWorld::RefuseNextGameLogins(int count, std::string status) {
  // A status the field cannot hold whole would reach the client as some other code.
  if (status.empty() || status.size() > ServerPackets::StatusBytes) {
    throw std::invalid_argument("A game login refusal needs a status of 1 to 9 bytes.");
  }
  const std::lock_guard lock(mutex_);
  refusals_ = count;
  refusalStatus_ = std::move(status);
}

std::optional<std::string> GameWorld::TakeGameLoginRefusal() {
  const std::lock_guard lock(mutex_);
  if (refusals_ <= 0) return std::nullopt;
  --refusals_;
  return refusalStatus_;
}

uint8_t GameWorld::Empire(const std::string& login) const {
  const std::lock_guard lock(mutex_);
  const Account* account = Find(login);
  return account ? account->empire : 0;
}

ServerPackets::Roster GameWorld::Roster(const std::string& login) const {
  const std::lock_guard lock(mutex_);
  const Account* account = Find(login);
  return account ? account->roster : ServerPackets::Roster{};
}

std::optional<RosterCharacter> GameWorld::CharacterIn(const std::string& login, uint8_t slot) const {
  if (slot >= ServerPackets::Slots) return std::nullopt;
  // Roster takes the mutex itself, so locking here as well would deadlock.
  return Roster(login)[slot];
}

bool GameWorld::ChooseEmpire(const std::string& login, uint8_t empire) {
  const std::lock_guard lock(mutex_);
  Account& account = AccountOf(login);
  const bool empty = std::ranges::none_of(account.roster, [](const auto& slot) { return slot.has_value(); });
  if (empire < 1 || empire > 3 || !empty) return false;
  account.empire = empire;
  return true;
}

// Searches the rosters of all accounts and ignores case: "Mira" in one account blocks "mIRA" in
// another.
bool GameWorld::NameInUse(const std::string& name) const {
  const std::string folded = Folded(name);
  return std::ranges::any_of(states_, [&](const auto& entry) {
    return std::ranges::any_of(entry.second.roster, [&](const auto& slot) { return slot && Folded(slot->Name) == folded; });
  });
}

GameWorld::Creation GameWorld::Create(const std::string& login, uint8_t slot, const std::string& name, uint16_t race,
                                      uint16_t port) {
  const std::lock_guard lock(mutex_);
  Account& account = AccountOf(login);
  // The slot bound is tested first, since the next test indexes the roster with it.
  if (slot >= ServerPackets::Slots || account.roster[slot] || account.empire == 0 || race >= RaceCount ||
      !ValidName(name)) {
    return Creation::Refused;
  }
  // Checked under the same lock that stores the character, so two clients can't both obtain a
  // name.
  if (NameInUse(name)) return Creation::NameTaken;
  const Build& build = Builds[race % Builds.size()];
  // Empire is 1 to 3 here: ChooseEmpire stores nothing else and 0 was refused above. Empire 2, for
  // example, starts at (38400, 25600).
  const StartingPoint& start = StartingPoints[account.empire];
  RosterCharacter character;
  // Taken only after all checks pass, and not returned by Delete, so a later character doesn't
  // inherit an old id.
  character.Id = nextId_++;
  character.Name = name;
  character.Race = static_cast<uint8_t>(race);
  character.Strength = build.strength;
  character.Vitality = build.vitality;
  character.Dexterity = build.dexterity;
  character.Intelligence = build.intelligence;
  character.X = start.x;
  character.Y = start.y;
  character.Port = port;
  account.roster[slot] = std::move(character);
  return Creation::Created;
}

bool GameWorld::Delete(const std::string& login, uint8_t slot, std::string_view code) {
  const std::lock_guard lock(mutex_);
  Account& account = AccountOf(login);
  if (slot >= ServerPackets::Slots || !account.roster[slot] || code != DeleteCode) return false;
  // Emptying the slot also frees the name, and once the last character is gone ChooseEmpire works
  // again.
  account.roster[slot].reset();
  return true;
}

}  // namespace Kelvox::DevServer
