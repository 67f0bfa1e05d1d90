#pragma once
// The local server's game port for one connection: the opening into the game-login phase, the ticket check, the
// roster and its exchanges, the selection and entry of a character as its port's entry script says, then the
// world: every command the client sends is taken in, chat lines are echoed, "/phase_select" and "/warp"
// are answered as the game does, and "/dev_actors " plays a step of the world's actor script.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/ClientReader.h"
#include "devserver/DevConnection.h"
#include "devserver/GameWorld.h"
#include "devserver/LiveSessions.h"
#include "platform/core/ByteReader.h"

namespace Kelvox::DevServer {

class GameSession {
 public:
  static constexpr uint8_t GameLoginPhase = 2;
  static constexpr uint8_t ClosedPhase = 0;
  static constexpr uint8_t SelectingPhase = 3;
  static constexpr uint8_t PlayingPhase = 5;
  static constexpr int OpeningHandshakes = 2;
  static constexpr const char* PhaseSelectCommand = "/phase_select";
  static constexpr const char* WarpCommand = "/warp";

  // Where the session runs: its own game port, and the other one a "/warp" sends the player to.
  struct Ports {
    uint16_t own = 0;
    uint16_t warpTarget = 0;
  };

  GameSession(DevConnection& connection, ClientReader& reader, GameWorld& world, Ports ports, LiveSessions& live);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  void Run();

  // From any thread, once the session is live. Send writes whole packets in clear. Hold writes the first
  // `sent` bytes of a packet and keeps the rest, and every packet after it, until Release, so that the stream
  // stays whole while the client waits inside its read. HangUp ends the connection at the reader's next slice.
  void Send(std::span<const uint8_t> bytes);
  void Hold(std::span<const uint8_t> packet, size_t sent);
  void Release();
  // Sends the next `count` held bytes of the held packet, so that its rest arrives as slowly as the caller likes.
  void SendMoreHeld(size_t count);
  void HangUp() { reader_.HangUp(); }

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
  void Chat(const Platform::ByteReader& packet);
  void PlayActors(std::string_view step);
  // Milliseconds on from the time the opening gave the client, as the game server's clock runs.
  uint32_t ServerTime() const;

  DevConnection& connection_;
  // Guards the hold: what is left of the held packet, then the packets that came after it.
  std::mutex holdGate_;
  bool holding_ = false;
  std::vector<std::vector<uint8_t>> deferred_;
  ClientReader& reader_;
  GameWorld& world_;
  Ports ports_;
  LiveSessions& live_;
  std::string login_;
  bool inSession_ = false;
  Stage stage_ = Stage::Roster;
  // The character as the roster keeps it, and the script it entered by on this port.
  std::optional<RosterCharacter> selected_;
  std::shared_ptr<const EntryScript> entry_;
  std::chrono::nanoseconds openedAt_{};
};

}  // namespace Kelvox::DevServer
