#pragma once
// The local game server as a whole: an authentication and a game port on one address, each connection served on
// a thread of its own against one shared world, every client packet recorded. Runs until stopped or destroyed.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/GameWorld.h"
#include "devserver/PacketRecord.h"

namespace Kelvox::DevServer {

class LocalGameServer {
 public:
  static constexpr int AuthPort = 30001;
  static constexpr int GamePort = 30003;

  // Binds both ports (a failure is Platform::Error(Io)) and starts serving.
  LocalGameServer(const std::string& ip, GameWorld& world, int authPort = AuthPort, int gamePort = GamePort);
  ~LocalGameServer();
  LocalGameServer(const LocalGameServer&) = delete;
  LocalGameServer& operator=(const LocalGameServer&) = delete;

  // Stops accepting, lets every session notice, and waits for them all.
  void Stop();

  const std::string& Ip() const { return auth_.Ip(); }
  int BoundAuthPort() const { return auth_.Port(); }
  int BoundGamePort() const { return game_.Port(); }
  const PacketRecord& Record() const { return record_; }
  // One line per session that ended with an error, in the order they ended.
  std::vector<std::string> Failures() const;

 private:
  void Serve(DevServer& server, Service service);
  void RunSession(DevConnection& connection, Service service, int number);

  GameWorld& world_;
  DevServer auth_;
  DevServer game_;
  PacketRecord record_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> failures_;
  std::vector<std::jthread> sessions_;
  // Last, so that they start once everything they use exists.
  std::jthread authThread_;
  std::jthread gameThread_;
};

}  // namespace Kelvox::DevServer
