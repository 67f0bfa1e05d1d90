// The online panel's per-frame work before the world: a touch frame with the front door fitted and nothing to
// drain (which must not allocate), the touch roster's rebuild for five characters, and draining 1,000 world
// updates into a world that does nothing next to a bare TryRead loop over the same session, so the panel's own
// share of the drain shows.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "online/shell/OnlinePanel.h"
#include "platform/core/MonotonicClock.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiDocument.h"
#include "protocol/OnlineSession.Shared.h"
#include "support/AllocationCounter.h"
#include "support/ScratchFolder.h"
#include "world/MapPicker.h"

namespace {

using namespace Kelvox;
using Network::OnlineSession;
using Network::OnlinePanel;

// Each benchmark builds its own Shell, which sets up a runtime and a panel and connects the panel
// to a session over a queue the benchmark can write to. The timed loops then empty that queue,
// through the panel's Update or straight through TryRead. Both drain benchmarks queue this many
// updates per iteration and multiply by it when reporting items, so their rates compare directly.
constexpr int kUpdates = 1000;

// The frame hook, reachable from here.
class FramePanel : public OnlinePanel {
 public:
  using OnlinePanel::Update;
};

// Receive only hands the event's address to the optimizer barrier, so the drain is charged with
// next to no work from the world. InWorld stays false even while world updates arrive.
class QuietWorld final : public Network::OnlineWorldPort {
 public:
  void Enter(const Network::Position&, const std::shared_ptr<OnlineSession>&) override {}
  void Receive(const Network::WorldEvent& event) override { benchmark::DoNotOptimize(&event); }
  void InitialWorldApplied() override {}
  void Clear() override {}
  void LateTick() override {}
  bool Contains(const Platform::Element&) const override { return false; }
  void InvokeTouchCommand(World::MobileControls::Command) override {}
  bool InWorld() const override { return false; }
};

// A runtime with the login panel's document, and a panel whose session is fed by the benchmark.
struct Shell {
  // Without touch the runtime keeps its default arguments. The world and the session factory are
  // set before Initialize and Connect, and Connect comes last, so a constructed Shell is ready for
  // Update.
  explicit Shell(bool touch = false) : scratch("kelvox-panel-bench") {
    Platform::RuntimeOptions options;
    if (touch) options.arguments = {"-kelvo-touch", "-kelvo-language=en"};
    options.dataFolder = scratch.Path() / "data";
    options.resourcesFolder = scratch.Path() / "resources";
    options.clock = &clock;
    runtime = std::make_unique<Platform::Runtime>(options);
    runtime->Step(1.0 / 60);
    Platform::SceneObject& object = runtime->Get<Platform::SceneManager>().CreateObject("Document");
    Platform::Element& root = object.AddComponent<Platform::UiDocument>().Root();
    root.Add<Platform::Button>().SetName("online-toggle");
    Platform::Element& panelElement = root.Add<Platform::Element>("online-panel");
    Platform::Element& credentials = panelElement.Add<Platform::Element>("credentials");
    credentials.Add<Platform::TextField>().SetName("game-login");
    credentials.Add<Platform::TextField>().SetName("game-password");
    credentials.Add<Platform::Button>().SetName("connect");
    panelElement.Add<Platform::Element>("character-list");
    panelElement.Add<Platform::Label>().SetName("online-status");
    auto& picker = object.AddComponent<World::MapPicker>();
    // The scene entry builds the touch controls first.
    runtime->Step(1.0 / 60);
    panel = &object.AddComponent<FramePanel>();
    panel->SetWorld(std::make_unique<QuietWorld>());
    // The factory ignores the login arguments and builds the session on the Shell's own shared
    // state, so whatever a benchmark enqueues there is what the panel reads. It captures this, so
    // the Shell must stay at its address.
    panel->SetSessionFactory([this](std::string, Platform::SecretBytes, std::string, std::string, int32_t) {
      return std::make_shared<OnlineSession>(shared);
    });
    panel->Initialize(root, nullptr, nullptr, picker);
    root.Find<Platform::TextField>("game-login")->SetValue("kelvox");
    root.Find<Platform::TextField>("game-password")->SetValue("kelvox-dev");
    panel->Connect();
  }
  // Appends without clearing, so a loop that left updates unread would carry them into its next
  // iteration.
  void Fill() {
    OnlineSession::Update update;
    update.Kind = OnlineSession::UpdateKind::World;
    for (int i = 0; i < kUpdates; ++i) shared->incoming.Enqueue(update);
  }

  // Members are destroyed in reverse order: the runtime goes before the clock it holds a pointer
  // to and before the folder its paths lie in.
  Bench::ScratchFolder scratch;
  Platform::ManualClock clock;
  std::unique_ptr<Platform::Runtime> runtime;
  std::shared_ptr<OnlineSession::Shared> shared = std::make_shared<OnlineSession::Shared>();
  FramePanel* panel = nullptr;
};

void BM_PanelFrameOutOfWorld(benchmark::State& state) {
  Shell shell(true);
  // One frame runs before the counter is read, which keeps first-frame allocations out of the
  // result.
  shell.panel->Update();
  const uint64_t before = Bench::AllocationCount();
  for (auto _ : state) shell.panel->Update();
  // This is an average, so rare allocations show as a fraction: 5 over 1,000 frames give 0.005.
  state.counters["allocations/frame"] = static_cast<double>(Bench::AllocationCount() - before) /
                                        static_cast<double>(state.iterations());
}
BENCHMARK(BM_PanelFrameOutOfWorld);

void BM_ShowMobileRosterOfFive(benchmark::State& state) {
  Shell shell(true);
  std::vector<Network::Character> characters;
  for (uint8_t slot = 0; slot < 5; ++slot) {
    characters.push_back({.Slot = slot, .Level = 10, .Name = "Wanderer" + std::to_string(slot), .X = 12800, .Y = 25600});
  }
  OnlineSession::Update roster;
  roster.Kind = OnlineSession::UpdateKind::Roster;
  roster.Empire = 1;
  // The list is built once and held by shared pointer, so enqueuing the same roster again does not
  // rebuild the five names.
  roster.Characters = std::make_shared<const std::vector<Network::Character>>(std::move(characters));
  for (auto _ : state) {
    shell.shared->incoming.Enqueue(roster);
    shell.panel->Update();
  }
}
BENCHMARK(BM_ShowMobileRosterOfFive)->Unit(benchmark::kMicrosecond);

void BM_PanelDrainsWorldUpdates(benchmark::State& state) {
  Shell shell;
  for (auto _ : state) {
    // Filling the queue is paused out of the timing, which leaves the panel's Update as the
    // measured work.
    state.PauseTiming();
    shell.Fill();
    state.ResumeTiming();
    shell.panel->Update();
  }
  state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(BM_PanelDrainsWorldUpdates);

void BM_BareTryReadOfWorldUpdates(benchmark::State& state) {
  Shell shell;
  // Relies on Connect in the Shell's constructor having created the session. The panel's Update is
  // not called here, so this loop is the queue's only reader.
  OnlineSession& session = *shell.panel->Session();
  for (auto _ : state) {
    state.PauseTiming();
    shell.Fill();
    state.ResumeTiming();
    // The loop ends on the first failed read, so 1,000 updates take 1,001 TryRead calls.
    OnlineSession::Update update;
    while (session.TryRead(update)) benchmark::DoNotOptimize(&update);
  }
  state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(BM_BareTryReadOfWorldUpdates);

}  // namespace
