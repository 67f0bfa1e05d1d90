/*
 * Runs online sessions against a game server in the same process and lets a test steer and observe
 * them. A test drives either an OnlineSession or, through TaskRun, the network task with its
 * shared state in reach. Updates flow back through a queue that the Await methods drain, while the
 * server's record shows what the client sent. WatchedConnector sits beneath the session's
 * connections, counting reads that have to wait and holding a write on request. Most waiting goes
 * through Eventually or a bounded wait, and a timeout is mostly reported as a test failure while
 * the test carries on.
 */
#include "protocol/support/OnlineSessionFixture.h"

#include <algorithm>
#include <thread>

namespace Kelvox::Testing {

using DevServer::ClientPacket;
using DevServer::Service;
using Network::OnlineSession;

// The condition is tried before the time is checked, so it runs at least once even with a limit of
// zero. It may have side effects: the Await methods take an update from a queue on each try. The
// limit uses the steady clock, since the manual clock need not move while a test waits.
bool Eventually(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto giveUpAt = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= giveUpAt) return false;
    std::this_thread::yield();
  }
  return true;
}

namespace {

// Wraps a real stream for WatchedConnector. The counter is a reference into the connector, which
// must therefore outlive its streams; the gate is shared and lives as long as either side needs
// it.
class CountedStream final : public Platform::ByteStream {
 public:
  CountedStream(std::unique_ptr<Platform::ByteStream> inner, std::atomic<int>& waits,
                std::shared_ptr<WatchedConnector::WriteGate> gate)
      : inner_(std::move(inner)), waits_(waits), gate_(std::move(gate)) {}
  size_t ReadSome(std::span<uint8_t> out) override {
    // A poll with no wait tells whether the read would find something. The count goes up before
    // the read begins, so a test that sees it change may be a moment ahead of the actual wait.
    if (!inner_->PollReadable(std::chrono::milliseconds(0))) ++waits_;
    return inner_->ReadSome(out);
  }
  size_t ReadSomeUntil(std::span<uint8_t> out, const Platform::Deadline& limit) override {
    if (!inner_->PollReadable(std::chrono::milliseconds(0))) ++waits_;
    return inner_->ReadSomeUntil(out, limit);
  }
  void WriteAll(std::span<const uint8_t> bytes) override {
    {
      std::unique_lock lock(gate_->mutex);
      // Clearing `holdNext` here makes the hold apply to one write; later ones pass straight
      // through. The notification wakes AwaitHeldWrite.
      if (gate_->holdNext) {
        gate_->holdNext = false;
        gate_->holding = true;
        gate_->changed.notify_all();
        // Waiting gives up the mutex, without which ReleaseWrite could never clear `holding`. The
        // condition also covers wakeups meant for someone else, as both sides share one condition
        // variable.
        gate_->changed.wait(lock, [&] { return !gate_->holding; });
      }
    }
    // The lock is gone by now, so a slow write does not block a test that is using the gate.
    inner_->WriteAll(bytes);
  }
  bool PollReadable(std::chrono::milliseconds wait) override { return inner_->PollReadable(wait); }
  void Close() override { inner_->Close(); }

 private:
  std::unique_ptr<Platform::ByteStream> inner_;
  std::atomic<int>& waits_;
  std::shared_ptr<WatchedConnector::WriteGate> gate_;
};

}  // namespace

std::unique_ptr<Platform::ByteStream> WatchedConnector::Connect(const std::string& host, int port,
                                                            const Platform::ConnectOptions& options) const {
  return std::make_unique<CountedStream>(Platform::TcpConnector::Default().Connect(host, port, options), waits_, gate_);
}

bool WatchedConnector::AwaitWaitingRead(int seen, std::chrono::milliseconds limit) const {
  // `seen` should be a Count() taken before the action under test: with 3 taken then, the wait
  // ends once the count reaches 4, even if that happened before this call.
  return Eventually([&] { return Count() > seen; }, limit);
}

void WatchedConnector::HoldNextWrite() {
  const std::lock_guard lock(gate_->mutex);
  gate_->holdNext = true;
}

bool WatchedConnector::AwaitHeldWrite(std::chrono::milliseconds limit) const {
  std::unique_lock lock(gate_->mutex);
  // `holding` stays set until ReleaseWrite, so a write that arrived before this call is found at
  // once.
  return gate_->changed.wait_for(lock, limit, [&] { return gate_->holding; });
}

// Leaves `holdNext` alone: released before any write has come, a requested hold still catches the
// next write.
void WatchedConnector::ReleaseWrite() {
  {
    const std::lock_guard lock(gate_->mutex);
    gate_->holding = false;
  }
  gate_->changed.notify_all();
}

// The thread starts inside the initialiser list and uses the task through a plain pointer, so
// `running_` must stay declared after `shared_` and `task_`. The lambda is mutable so that the
// password can be moved on into Run instead of copied.
TaskRun::TaskRun(Network::OnlineSessionTask::Settings settings, Platform::SecretBytes password)
    : shared_(std::make_shared<OnlineSession::Shared>()),
      task_(std::make_unique<Network::OnlineSessionTask>(shared_, std::move(settings))),
      running_(std::async(std::launch::async,
                          [task = task_.get(), password = std::move(password)]() mutable { task->Run(std::move(password)); })) {}

TaskRun::~TaskRun() {
  // The stop request has to precede the wait, or a task that is still running would keep the
  // destructor blocked. After Finish the future is no longer valid and there is nothing to wait
  // for.
  shared_->Stop();
  if (running_.valid()) running_.wait();
}

// The matching update is kept in `taken_` as well as returned. After a timeout the caller still
// gets an update, though not the one asked for.
SessionUpdate TaskRun::Await(SessionUpdateKind kind) {
  SessionUpdate update;
  const bool arrived = Eventually([&] {
    if (!shared_->incoming.TryDequeue(update)) return false;
    taken_.push_back(update);
    return update.Kind == kind;
  }, Patience);
  if (!arrived) ADD_FAILURE() << "no update of kind " << static_cast<int>(kind) << " came";
  return update;
}

std::vector<SessionUpdate> TaskRun::Finish() {
  if (running_.wait_for(Patience) != std::future_status::ready) {
    ADD_FAILURE() << "the task did not end by itself";
    shared_->Stop();
  }
  // Passes on an exception that escaped the task. It also uses up the future, so Finish can be
  // called once per run.
  running_.get();
  std::vector<SessionUpdate> left;
  // The task has ended, so it can add nothing while the queue is emptied.
  for (SessionUpdate update; shared_->incoming.TryDequeue(update);) left.push_back(update);
  return left;
}

// The server is built from the address, the world and the clock, so all three are declared before
// it; being declared later, it is also destroyed before them.
OnlineSessionFixture::OnlineSessionFixture(DevServer::EntryScript entry, DevServer::ActorScript actors)
    : address_(DevServer::LoopbackAddress::Claim()),
      world_(DevServer::AccountStore(), std::move(entry), std::move(actors)),
      server_(std::make_unique<DevServer::LocalGameServer>(address_.Ip(), world_, DevServer::LocalGamePorts{},
                                                           clock_)) {}

OnlineSessionFixture::~OnlineSessionFixture() = default;

Network::OnlineSessionTask::Settings OnlineSessionFixture::Settings() const {
  Network::OnlineSessionTask::Settings settings;
  settings.login = Login;
  settings.host = address_.Ip();
  settings.language = "en";
  // The settings point at the fixture's own clock and connector, so a session or task made from
  // them must end before the fixture goes.
  settings.environment.clock = &clock_;
  settings.environment.connector = &reads_;
  return settings;
}

std::unique_ptr<OnlineSession> OnlineSessionFixture::Start(Platform::SecretBytes password) {
  Network::OnlineSessionTask::Settings settings = Settings();
  return std::make_unique<OnlineSession>(settings.login, std::move(password), settings.host, settings.language,
                                         settings.releaseVersion, settings.environment);
}

SessionUpdate OnlineSessionFixture::Await(OnlineSession& session, SessionUpdateKind kind) {
  SessionUpdate update;
  const bool arrived = Eventually([&] {
    if (!session.TryRead(update)) return false;
    taken_.push_back(update);
    return update.Kind == kind;
  }, Patience);
  if (!arrived) ADD_FAILURE() << "no update of kind " << static_cast<int>(kind) << " came";
  return update;
}

// Each step waits for the roster that answers the one before. Await removes what it reads, so an
// earlier roster cannot satisfy a later wait, and creation is not requested before the empire
// choice has been answered.
SessionUpdate OnlineSessionFixture::EnterWorld(OnlineSession& session, const std::string& name) {
  Await(session, SessionUpdateKind::Roster);
  session.ChooseEmpire(1);
  Await(session, SessionUpdateKind::Roster);
  session.CreateCharacter(0, name, 0);
  Await(session, SessionUpdateKind::Roster);
  session.Select(0);
  const SessionUpdate entered = Await(session, SessionUpdateKind::Entered);
  Await(session, SessionUpdateKind::InitialWorldApplied);
  return entered;
}

void OnlineSessionFixture::EnterWorld(TaskRun& run, const std::string& name) {
  run.Await(SessionUpdateKind::Roster);
  // The counterpart of ChooseEmpire(1) above: `Slot` carries the empire here, while in the
  // creation below it is the character slot.
  run.Shared().rosterActions.Enqueue({.Action = 90, .Slot = 1});
  run.Await(SessionUpdateKind::Roster);
  run.Shared().rosterActions.Enqueue({.Action = 4, .Slot = 0, .Text = Platform::SecretBytes::FromText(name)});
  run.Await(SessionUpdateKind::Roster);
  // The selection has a place of its own in the shared state, apart from the queue of roster
  // actions.
  run.Shared().selection.exchange(0);
  run.Await(SessionUpdateKind::InitialWorldApplied);
}

void OnlineSessionFixture::ExpectWiped(const Network::KelvoLogin::LoginReply& ticket) {
  EXPECT_FALSE(ticket.Accepted());
  EXPECT_EQ(ticket.LoginKey, 0u);
  EXPECT_TRUE(std::ranges::all_of(ticket.ClientKey.Data(), [](uint8_t byte) { return byte == 0; }));
}

std::vector<ClientPacket> OnlineSessionFixture::GamePackets() const { return server_->Record().Of(Service::Game); }

ClientPacket OnlineSessionFixture::AwaitPacket(const std::function<bool(const ClientPacket&)>& match, size_t after) {
  ClientPacket found;
  const bool arrived = server_->Record().WaitUntil([&](const std::vector<ClientPacket>& all) {
    size_t seen = 0;
    for (const ClientPacket& packet : all) {
      // The order of these tests matters: packets of other services are dropped before `seen`
      // counts them, and skipped game packets never reach `match`. With `after` at 2, the game
      // packets numbered 0 and 1 are passed over and the third is the first one tried.
      if (packet.From != Service::Game || seen++ < after || !match(packet)) continue;
      found = packet;
      return true;
    }
    return false;
  }, Patience);
  if (!arrived) ADD_FAILURE() << "the server did not receive the packet";
  return found;
}

ClientPacket OnlineSessionFixture::AwaitPacket(uint8_t header, size_t after) {
  return AwaitPacket([header](const ClientPacket& packet) { return packet.Header() == header; }, after);
}

void OnlineSessionFixture::Settle() {
  for (int ping = 0; ping < 2; ++ping) {
    // Counted before the ping goes out, so that a pong from an earlier round cannot be taken for
    // this one's answer.
    const size_t before = GamePackets().size();
    const std::vector<uint8_t> packet{PingHeader};
    // A fatal assertion leaves just this function; the calling test goes on unless it checks for
    // the failure.
    ASSERT_TRUE(server_->SendTo(Login, packet)) << "the account has no live game session";
    AwaitPacket(PongHeader, before);
  }
}

void OnlineSessionFixture::ExpectCleanSessions() {
  // Stopping first means the failures are read after the server's work is over. No further
  // exchange is possible in the test after this.
  server_->Stop();
  EXPECT_EQ(server_->Failures(), std::vector<std::string>{});
}

// Keeps the order and any repeats of the packets, so a comparison with a literal list checks the
// sequence too.
std::vector<std::vector<uint8_t>> BytesOf(const std::vector<ClientPacket>& packets) {
  std::vector<std::vector<uint8_t>> bytes;
  for (const ClientPacket& packet : packets) bytes.push_back(packet.Bytes);
  return bytes;
}

std::vector<uint8_t> HeadersOf(const std::vector<ClientPacket>& packets) {
  std::vector<uint8_t> headers;
  for (const ClientPacket& packet : packets) headers.push_back(packet.Header());
  return headers;
}

}  // namespace Kelvox::Testing
