// The online session's hand-over to the main thread: draining 1,000 queued World updates through TryRead,
// against a bare std::mutex and std::deque of the same values; and the CPU an idle network task costs in the
// world, measured with getrusage over 10 s against the local game server in a process of its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>

#include "devserver/AccountStore.h"
#include "devserver/GameWorld.h"
#include "devserver/LocalGameServer.h"
#include "devserver/LoopbackAddress.h"
#include "platform/core/SecretBytes.h"
#include "protocol/OnlineSession.Shared.h"
#include "protocol/OnlineSession.h"

namespace Kelvox::Bench {
namespace {

using Network::OnlineSession;

// Two drain benchmarks fill a queue with the timer paused and time only the pops until it is
// empty, so their per-update figures compare directly. The third forks a child to host the server,
// waits for one byte on a pipe, brings a session into the world through a chain of waits, and
// reads this process's CPU time on both sides of a sleep. The session ends with the loop body's
// scope, before the server is stopped.
constexpr int DrainSize = 1000;
constexpr std::chrono::seconds IdleSpan{10};

// Only Vid depends on n: one drain carries 4001 to 5000.
OnlineSession::Update WorldUpdate(int n) {
  OnlineSession::Update update;
  update.Kind = OnlineSession::UpdateKind::World;
  update.Event.Kind = Network::WorldKind::Chat;
  update.Event.Vid = 4001 + static_cast<uint32_t>(n);
  update.Event.Text = "Bine ai venit în Valea Kelvox, călătorule!";
  return update;
}

void DrainThroughTryRead(benchmark::State& state) {
  // The benchmark holds the same Shared as the session, so it can put updates into incoming
  // itself.
  const auto shared = std::make_shared<OnlineSession::Shared>();
  OnlineSession session(shared);
  OnlineSession::Update update;
  for (auto _ : state) {
    state.PauseTiming();
    for (int n = 0; n < DrainSize; ++n) shared->incoming.Enqueue(WorldUpdate(n));
    state.ResumeTiming();
    // The last call finds the queue empty and ends the loop, so 1,000 updates take 1,001 calls.
    int drained = 0;
    while (session.TryRead(update)) ++drained;
    benchmark::DoNotOptimize(drained);
  }
  state.SetItemsProcessed(state.iterations() * DrainSize);
}
BENCHMARK(DrainThroughTryRead)->Unit(benchmark::kMicrosecond);

// The least a thread-safe hand-over can do: one lock per update around a deque.
void DrainBareMutexDeque(benchmark::State& state) {
  std::mutex mutex;
  std::deque<OnlineSession::Update> queue;
  OnlineSession::Update update;
  // The emptiness test and the pop share one lock, and front() on an empty deque would be
  // undefined.
  const auto take = [&] {
    const std::lock_guard lock(mutex);
    if (queue.empty()) return false;
    update = std::move(queue.front());
    queue.pop_front();
    return true;
  };
  for (auto _ : state) {
    state.PauseTiming();
    for (int n = 0; n < DrainSize; ++n) {
      const std::lock_guard lock(mutex);
      queue.push_back(WorldUpdate(n));
    }
    state.ResumeTiming();
    int drained = 0;
    while (take()) ++drained;
    benchmark::DoNotOptimize(drained);
  }
  state.SetItemsProcessed(state.iterations() * DrainSize);
}
BENCHMARK(DrainBareMutexDeque)->Unit(benchmark::kMicrosecond);

// Reads and drops updates until one of the wanted kind arrives; whatever is queued behind it stays
// for the next wait. Failed ends the wait at once. The deadline is tested before each read, so a
// steady stream of other kinds cannot extend it.
bool Await(OnlineSession& session, OnlineSession::UpdateKind kind) {
  const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (OnlineSession::Update update; std::chrono::steady_clock::now() < giveUpAt;) {
    if (!session.TryRead(update)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (update.Kind == OnlineSession::UpdateKind::Failed) return false;
    if (update.Kind == kind) return true;
  }
  return false;
}

// User plus system time over all threads of this process; a running child is not part of
// RUSAGE_SELF. 1 s and 250,000 µs give 1.25.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The server runs in a child process, so that this process's usage is the session's alone (its task, and a
// main thread that sleeps).
void IdleNetworkTaskCpu(benchmark::State& state) {
  // Claimed before the fork, so both processes hold the same address.
  const DevServer::LoopbackAddress address = DevServer::LoopbackAddress::Claim();
  int ready[2];
  if (::pipe(ready) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  const pid_t server = ::fork();
  if (server == 0) {
    // The byte goes out only once the server is constructed. The child then stays in pause() with
    // both objects alive until the parent signals it.
    DevServer::GameWorld world;
    DevServer::LocalGameServer local(address.Ip(), world);
    const char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  (void)!::read(ready[0], &byte, 1);

  for (auto _ : state) {
    OnlineSession session(DevServer::AccountStore::DevelopmentLogin,
                          Platform::SecretBytes::FromText(DevServer::AccountStore::DevelopmentPassword), address.Ip(),
                          "en", Network::KelvoChannel::ReleaseVersion);
    // After a failed step the && skips the remaining waits, so at most one of them runs into its
    // 10 s limit.
    bool entered = Await(session, OnlineSession::UpdateKind::Roster);
    session.ChooseEmpire(1);
    entered = entered && Await(session, OnlineSession::UpdateKind::Roster);
    session.CreateCharacter(0, "Idler", 0);
    entered = entered && Await(session, OnlineSession::UpdateKind::Roster);
    session.Select(0);
    entered = entered && Await(session, OnlineSession::UpdateKind::InitialWorldApplied);
    // Leaves by break, not return, so the child is still stopped and reaped and the pipe closed.
    if (!entered) {
      state.SkipWithError("the session did not enter the world");
      break;
    }
    session.SetWorldReady();
    const double before = CpuSeconds();
    std::this_thread::sleep_for(IdleSpan);
    const double used = CpuSeconds() - before;
    // 0.02 s of CPU over the 10 s span gives 0.2.
    state.counters["cpu_percent_of_a_core"] = 100.0 * used / static_cast<double>(IdleSpan.count());
  }
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}
BENCHMARK(IdleNetworkTaskCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace Kelvox::Bench
