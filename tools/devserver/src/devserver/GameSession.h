#pragma once
// The local server's game port for one connection: the opening into the game-login phase, the ticket check, the
// roster and its exchanges, then the selection and entry of a character as the world's entry script says.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devserver/ClientReader.h"
#include "devserver/DevConnection.h"
#include "devserver/GameWorld.h"
#include "platform/core/ByteReader.h"

namespace Kelvox::DevServer {

class GameSession {
 public:
  static constexpr uint8_t GameLoginPhase = 2;
  static constexpr uint8_t ClosedPhase = 0;
  static constexpr uint8_t SelectingPhase = 3;
  static constexpr uint8_t PlayingPhase = 5;
  static constexpr int OpeningHandshakes = 2;

  GameSession(DevConnection& connection, ClientReader& reader, GameWorld& world, uint16_t port);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  void Run();

 private:
  enum class Stage { Roster, Selected, Versioned, Playing, Ended };
  using Handler = void (GameSession::*)(const Platform::ByteReader& packet);
  struct Rule {
    uint8_t header = 0;
    Stage stage = Stage::Roster;
    Handler handle = nullptr;
  };
  static const std::vector<Rule>& Rules();

  bool Login();
  void Handle(const std::vector<uint8_t>& packet);
  void SendRoster();
  void ChooseEmpire(const Platform::ByteReader& packet);
  void Create(const Platform::ByteReader& packet);
  void Delete(const Platform::ByteReader& packet);
  void Select(const Platform::ByteReader& packet);
  void Version(const Platform::ByteReader& packet);
  void EnterGame(const Platform::ByteReader& packet);

  DevConnection& connection_;
  ClientReader& reader_;
  GameWorld& world_;
  uint16_t port_;
  std::string login_;
  bool inSession_ = false;
  Stage stage_ = Stage::Roster;
  std::optional<RosterCharacter> selected_;
};

}  // namespace Kelvox::DevServer
