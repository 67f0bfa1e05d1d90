#pragma once
// The local game server as a whole: an authentication port and two game ports (the second is where a warp
// sends the player) on one address, each connection served on a thread of its own against one shared world,
// every client packet recorded. Tests can also reach into the live game session of an account: send it
// packets, whole or a piece at a time, or hang it up. Runs until stopped or destroyed.

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/GameWorld.h"
#include "devserver/LiveSessions.h"
#include "devserver/PacketRecord.h"
#include "platform/core/MonotonicClock.h"

namespace Kelvox::DevServer {

// The ports of one local game server.
struct LocalGamePorts {
  int auth = 30001;
  int game = 30003;
  // The second game port: where "/warp" sends the player.
  int warp = 30004;
};

class LocalGameServer {
 public:
  using Ports = LocalGamePorts;
  static constexpr int AuthPort = Ports{}.auth;
  static constexpr int GamePort = Ports{}.game;
  static constexpr int WarpPort = Ports{}.warp;

  // Binds the ports (a failure is Platform::Error(Io)) and starts serving. The record's times come from `clock`.
  LocalGameServer(const std::string& ip, GameWorld& world, Ports ports = {},
                  const Platform::MonotonicClock& clock = Platform::MonotonicClock::System());
  ~LocalGameServer();
  LocalGameServer(const LocalGameServer&) = delete;
  LocalGameServer& operator=(const LocalGameServer&) = delete;

  // Stops accepting, lets every session notice, and waits for them all.
  void Stop();

  const std::string& Ip() const { return auth_.Ip(); }
  int BoundAuthPort() const { return auth_.Port(); }
  int BoundGamePort() const { return game_.Port(); }
  int BoundWarpPort() const { return warp_.Port(); }
  const PacketRecord& Record() const { return record_; }
  // One line per session that ended with an error, in the order they ended.
  std::vector<std::string> Failures() const;
  // Sessions whose thread has not been joined yet: running ones, and ended ones the next accept slice reaps.
  size_t SessionCount() const;

  // Sends bytes in clear to the account's live game session; false when it has none. When this returns, the
  // bytes are on their way to the client.
  bool SendTo(const std::string& login, std::span<const uint8_t> bytes);
  // Sends the first `sent` bytes of `packet` and holds the rest, and every packet after it, until ReleaseHeld,
  // so that the client waits inside its read of that packet.
  bool SendHeld(const std::string& login, std::span<const uint8_t> packet, size_t sent);
  bool ReleaseHeld(const std::string& login);
  // Sends the next `count` bytes of the held packet and keeps holding the rest.
  bool SendMoreHeld(const std::string& login, size_t count);
  // Ends the account's live game session as if the server dropped it.
  bool HangUp(const std::string& login);

 private:
  // A session's thread; `ended` is set as its last step, so that joining it then cannot block.
  struct SessionThread {
    std::atomic<bool> ended{false};
    std::jthread thread;
  };

  void Serve(DevServer& server, Service service);
  void RunSession(DevConnection& connection, Service service, int port, int number);
  // Joins and forgets the sessions that have ended.
  void ReapEnded();

  GameWorld& world_;
  const Platform::MonotonicClock& clock_;
  DevServer auth_;
  DevServer game_;
  DevServer warp_;
  PacketRecord record_;
  LiveSessions live_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> failures_;
  std::list<SessionThread> sessions_;
  // Last, so that they start once everything they use exists.
  std::jthread authThread_;
  std::jthread gameThread_;
  std::jthread warpThread_;
};

}  // namespace Kelvox::DevServer
