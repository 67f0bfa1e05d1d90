#pragma once
// The local game server in this process, on a loopback address of the test's own (ports 30001, 30003 and
// 30004, the real cipher), and online sessions against it on a manual clock that moves when the network task
// sleeps. Waits are bounded in real time only so that a fault fails the test instead of hanging it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devserver/AccountStore.h"
#include "devserver/EntryScript.h"
#include "devserver/GameWorld.h"
#include "devserver/LocalGameServer.h"
#include "devserver/LoopbackAddress.h"
#include "devserver/PacketRecord.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/SecretBytes.h"
#include "platform/net/TcpConnector.h"
#include "protocol/OnlineSession.Shared.h"
#include "protocol/OnlineSession.h"
#include "protocol/OnlineSessionTask.h"

namespace Kelvox::Testing {

using SessionUpdate = Network::OnlineSession::Update;
using SessionUpdateKind = Network::OnlineSession::UpdateKind;

// How long a test waits for anything before it fails: long enough never to cut a working run short.
inline constexpr std::chrono::milliseconds Patience{10000};

// Waits until `ready` holds, checking it between short yields; false when `limit` of real time passed first.
bool Eventually(const std::function<bool()>& ready, std::chrono::milliseconds limit);

// Connects as the product does, counts the reads that found nothing to read and had to wait for the server, so
// that a test knows when the network task sits inside a read, and can hold a write, so that the task sits inside
// that write while the test acts.
class WatchedConnector final : public Platform::TcpConnector {
 public:
  std::unique_ptr<Platform::ByteStream> Connect(const std::string& host, int port,
                                                const Platform::ConnectOptions& options) const override;
  int Count() const { return waits_.load(); }
  // Waits until a read starts waiting after `seen` such reads; false when none did within the limit.
  bool AwaitWaitingRead(int seen, std::chrono::milliseconds limit) const;

  // The next write on any of its streams waits, before a byte of it is sent, until ReleaseWrite.
  void HoldNextWrite();
  // True once a write is waiting; false when none came within the limit.
  bool AwaitHeldWrite(std::chrono::milliseconds limit) const;
  void ReleaseWrite();

  struct WriteGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool holdNext = false;
    bool holding = false;
  };

 private:
  mutable std::atomic<int> waits_{0};
  std::shared_ptr<WriteGate> gate_ = std::make_shared<WriteGate>();
};

// The network task on a thread of the test's own, so that what it left behind (its last updates and its
// ticket) can be checked once it has ended.
class TaskRun {
 public:
  TaskRun(Network::OnlineSessionTask::Settings settings, Platform::SecretBytes password);
  ~TaskRun();
  TaskRun(const TaskRun&) = delete;
  TaskRun& operator=(const TaskRun&) = delete;

  Network::OnlineSession::Shared& Shared() { return *shared_; }
  // Takes updates until one of `kind`; the others are kept in Taken().
  SessionUpdate Await(SessionUpdateKind kind);
  // Waits for the task to end by itself, then returns every update it queued that was not taken before.
  std::vector<SessionUpdate> Finish();
  const Network::OnlineSessionTask& Task() const { return *task_; }
  const std::vector<SessionUpdate>& Taken() const { return taken_; }

 private:
  std::shared_ptr<Network::OnlineSession::Shared> shared_;
  std::unique_ptr<Network::OnlineSessionTask> task_;
  std::future<void> running_;
  std::vector<SessionUpdate> taken_;
};

class OnlineSessionFixture : public ::testing::Test {
 protected:
  static constexpr const char* Login = DevServer::AccountStore::DevelopmentLogin;
  static constexpr const char* Password = DevServer::AccountStore::DevelopmentPassword;
  static constexpr uint8_t PingHeader = 44;
  static constexpr uint8_t PongHeader = 254;

  explicit OnlineSessionFixture(DevServer::EntryScript entry = DevServer::EntryScript::Default(),
                                DevServer::ActorScript actors = DevServer::ActorScript::Default());
  ~OnlineSessionFixture() override;

  Network::OnlineSessionTask::Settings Settings() const;
  std::unique_ptr<Network::OnlineSession> Start(Platform::SecretBytes password);
  std::unique_ptr<Network::OnlineSession> Start() { return Start(Platform::SecretBytes::FromText(Password)); }

  // Takes updates until one of `kind` and returns it; the others are kept in taken_.
  SessionUpdate Await(Network::OnlineSession& session, SessionUpdateKind kind);
  // Chooses empire 1, creates `name` in slot 0, selects it and takes updates up to InitialWorldApplied; returns
  // the Entered update.
  SessionUpdate EnterWorld(Network::OnlineSession& session, const std::string& name = "Wanderer");

  // The same through the network task's own state, for a TaskRun.
  void EnterWorld(TaskRun& run, const std::string& name = "Wanderer");
  // The ticket a finished task leaves behind: not accepted, its key material zero.
  static void ExpectWiped(const Network::KelvoLogin::LoginReply& ticket);

  // What the client sent on the game ports, in arrival order.
  std::vector<DevServer::ClientPacket> GamePackets() const;
  // Waits until the game packets after the first `after` hold one that `match` accepts, and returns it.
  DevServer::ClientPacket AwaitPacket(const std::function<bool(const DevServer::ClientPacket&)>& match, size_t after = 0);
  DevServer::ClientPacket AwaitPacket(uint8_t header, size_t after = 0);
  // Returns once the task has run a whole pass after this call, its send step included: everything it would
  // send now is in the record. (Two pings, each answered inside a later pass's read.)
  void Settle();
  // Stops the server and checks that it found nothing wrong in anything the clients sent.
  void ExpectCleanSessions();

  DevServer::LoopbackAddress address_;
  Platform::ManualClock clock_;
  WatchedConnector reads_;
  DevServer::GameWorld world_;
  std::unique_ptr<DevServer::LocalGameServer> server_;
  std::vector<SessionUpdate> taken_;
};

// Game packets as (header, whole packet) for readable comparisons.
std::vector<std::vector<uint8_t>> BytesOf(const std::vector<DevServer::ClientPacket>& packets);
std::vector<uint8_t> HeadersOf(const std::vector<DevServer::ClientPacket>& packets);

}  // namespace Kelvox::Testing
