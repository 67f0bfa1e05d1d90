#include "devserver/LocalGameServer.h"

#include <chrono>
#include <exception>
#include <fmt/format.h>

#include "devserver/AuthSession.h"
#include "devserver/ClientReader.h"
#include "devserver/GameSession.h"
#include "platform/core/Log.h"

namespace Kelvox::DevServer {

namespace {

constexpr std::chrono::milliseconds AcceptSlice{50};

const char* NameOf(Service service) { return service == Service::Auth ? "auth" : "game"; }

}  // namespace

LocalGameServer::LocalGameServer(const std::string& ip, GameWorld& world, int authPort, int gamePort)
    : world_(world),
      auth_(ip, authPort),
      game_(ip, gamePort),
      authThread_([this] { Serve(auth_, Service::Auth); }),
      gameThread_([this] { Serve(game_, Service::Game); }) {}

LocalGameServer::~LocalGameServer() { Stop(); }

void LocalGameServer::Stop() {
  stopping_ = true;
  if (authThread_.joinable()) authThread_.join();
  if (gameThread_.joinable()) gameThread_.join();
  std::vector<std::jthread> sessions;
  {
    const std::lock_guard lock(mutex_);
    sessions.swap(sessions_);
  }
  for (std::jthread& session : sessions) session.join();
}

std::vector<std::string> LocalGameServer::Failures() const {
  const std::lock_guard lock(mutex_);
  return failures_;
}

void LocalGameServer::Serve(DevServer& server, Service service) {
  for (int number = 1; !stopping_;) {
    std::unique_ptr<DevConnection> connection = server.TryAccept(AcceptSlice);
    if (!connection) continue;
    const std::lock_guard lock(mutex_);
    sessions_.emplace_back([this, connection = std::move(connection), service, current = number++] {
      RunSession(*connection, service, current);
    });
  }
}

void LocalGameServer::RunSession(DevConnection& connection, Service service, int number) {
  const std::string name = fmt::format("devserver: {0} session {1}", NameOf(service), number);
  try {
    ClientReader reader(connection, record_, service, number, stopping_);
    if (service == Service::Auth) {
      AuthSession::Run(connection, reader, world_);
    } else {
      GameSession session(connection, reader, world_, static_cast<uint16_t>(game_.Port()));
      session.Run();
    }
    connection.Close();
    Platform::Log::Info(name + " finished");
  } catch (const std::exception& error) {
    connection.Close();
    Platform::Log::Warning(name + " failed: " + error.what());
    const std::lock_guard lock(mutex_);
    failures_.push_back(name + ": " + error.what());
  }
}

}  // namespace Kelvox::DevServer
