/*
 * Runs an accept loop per port, each on its own thread, and starts another thread for every
 * accepted connection. RunSession reads through a ClientReader, hands control to AuthSession or
 * GameSession, and turns an exception into a line in failures_. The flag stopping_ is shared by
 * the accept loops and the readers. The sending and hang-up calls find their session by login
 * through live_.
 */
#include "devserver/LocalGameServer.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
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

LocalGameServer::LocalGameServer(const std::string& ip, GameWorld& world, Ports ports,
                                 const Platform::MonotonicClock& clock)
    : world_(world),
      clock_(clock),
      auth_(ip, ports.auth),
      game_(ip, ports.game),
      warp_(ip, ports.warp),
      authThread_([this] { Serve(auth_, Service::Auth); }),
      gameThread_([this] { Serve(game_, Service::Game); }),
      warpThread_([this] { Serve(warp_, Service::Game); }) {}

LocalGameServer::~LocalGameServer() { Stop(); }

void LocalGameServer::Stop() {
  stopping_ = true;
  // The accept threads are joined first, so no session can be added after the list is taken below.
  // The joinable test lets the destructor call Stop again after an explicit call.
  for (std::jthread* serving : {&authThread_, &gameThread_, &warpThread_}) {
    if (serving->joinable()) serving->join();
  }
  std::list<SessionThread> sessions;
  {
    const std::lock_guard lock(mutex_);
    // The list is taken out so that joining happens without the mutex. A failing session needs
    // that mutex to record its error, and joining under it would deadlock.
    sessions.swap(sessions_);
  }
  for (SessionThread& session : sessions) session.thread.join();
}

size_t LocalGameServer::SessionCount() const {
  const std::lock_guard lock(mutex_);
  return sessions_.size();
}

void LocalGameServer::ReapEnded() {
  std::list<SessionThread> ended;
  {
    const std::lock_guard lock(mutex_);
    for (auto session = sessions_.begin(); session != sessions_.end();) {
      // Fetched before the splice: afterwards `session` belongs to the other list, and advancing
      // it would walk that one.
      const auto next = std::next(session);
      // Splicing relinks the node without moving the SessionThread, which holds an atomic and
      // can't be moved.
      if (session->ended.load()) ended.splice(ended.end(), sessions_, session);
      session = next;
    }
  }
  for (SessionThread& session : ended) session.thread.join();
}

std::vector<std::string> LocalGameServer::Failures() const {
  const std::lock_guard lock(mutex_);
  return failures_;
}

bool LocalGameServer::SendTo(const std::string& login, std::span<const uint8_t> bytes) {
  return live_.With(login, [&](GameSession& session) { session.Send(bytes); });
}

bool LocalGameServer::SendHeld(const std::string& login, std::span<const uint8_t> packet, size_t sent) {
  return live_.With(login, [&](GameSession& session) { session.Hold(packet, sent); });
}

bool LocalGameServer::ReleaseHeld(const std::string& login) {
  return live_.With(login, [](GameSession& session) { session.Release(); });
}

bool LocalGameServer::SendMoreHeld(const std::string& login, size_t count) {
  return live_.With(login, [count](GameSession& session) { session.SendMoreHeld(count); });
}

bool LocalGameServer::HangUp(const std::string& login) {
  return live_.With(login, [](GameSession& session) { session.HangUp(); });
}

void LocalGameServer::Serve(DevServer& server, Service service) {
  for (int number = 1; !stopping_;) {
    // A finished thread still holds its stack until joined: without this, a long run exhausts the address space.
    ReapEnded();
    std::unique_ptr<DevConnection> connection = server.TryAccept(AcceptSlice);
    if (!connection) continue;
    // Another accept thread may be reaping at this moment. The lock keeps it from finding an entry
    // whose thread hasn't been assigned yet.
    const std::lock_guard lock(mutex_);
    SessionThread& session = sessions_.emplace_back();
    // The thread keeps a reference to its own list entry, which is sound because std::list entries
    // stay in place when others are added or removed.
    session.thread = std::jthread(
        [this, &session, connection = std::move(connection), service, port = server.Port(), current = number++] {
          RunSession(*connection, service, port, current);
          session.ended.store(true);
        });
  }
}

void LocalGameServer::RunSession(DevConnection& connection, Service service, int port, int number) {
  const std::string name = fmt::format("devserver: {0} session {1} on port {2}", NameOf(service), number, port);
  try {
    ClientReader reader(connection, record_, {service, port, number, &clock_}, stopping_);
    if (service == Service::Auth) {
      AuthSession::Run(connection, reader, world_);
    } else {
      // Each game port warps to the other: with the default ports, 30003 leads to 30004 and 30004
      // back to 30003.
      const int warpTarget = port == game_.Port() ? warp_.Port() : game_.Port();
      GameSession session(connection, reader, world_,
                          {static_cast<uint16_t>(port), static_cast<uint16_t>(warpTarget)}, live_);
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
