// The online panel's world side in the world, on the development map, desktop layout: routing a mixed set of 64
// events and the late tick of a standing player. With every panel the shell's null object, each is measured next
// to a bare loop making the calls the shell makes on the same objects: the null ports and the shell's own
// windows (life, experience, buffs, character sheet) of that very entry; with recording panels (appending to a
// reserved journal), next to the same panels called in such a bare loop. What the shell does besides calling
// (its flags, the own position's correction, the walker's pause, the upload check) is what the pairs measure.
// Allocations are counted per pass.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/shell/OnlineAffects.h"
#include "online/shell/OnlineCharacter.h"
#include "online/shell/OnlineExperience.h"
#include "online/shell/OnlineLife.h"
#include "online/shell/OnlinePanel.h"
#include "online/shell/RecordingPanels.h"
#include "online/shell/WorldPanels.h"
#include "platform/core/Log.h"
#include "platform/core/MonotonicClock.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/TextField.h"
#include "protocol/OnlineSession.Shared.h"
#include "support/AllocationCounter.h"
#include "support/ScratchFolder.h"
#include "world/MapScene.h"

namespace {

using namespace Kelvox;
using Network::OnlinePanel;
using Network::OnlineSession;
using Network::WorldEvent;
using Network::WorldKind;
using Network::WorldPanels;
using Network::Testing::RecordingPanels;

constexpr uint32_t OwnVid = 1001;
constexpr int EventCount = 64;
constexpr double Frame = 1.0 / 60;

// 64 events as a server sends them around a player: other actors coming, moving and talking, the own points,
// a chat line of the own player, syncs and removals.
std::vector<WorldEvent> MixedEvents() {
  struct Row {
    WorldKind kind;
    bool own;  // the own vid, else another actor's (0 for a row that names vid 0)
    uint32_t vid;
    int32_t x;
    int32_t value;
    const char* text;
  };
  static constexpr Row Rows[] = {
      {WorldKind::Add, false, 1, 12900, 0, ""},        {WorldKind::Move, false, 1, 12950, 0, ""},
      {WorldKind::Chat, false, 1, 0, 0, "Bine ai venit!"}, {WorldKind::Health, true, 0, 0, 100, ""},
      {WorldKind::Sync, true, 0, 12800, 0, ""},        {WorldKind::Level, false, 0, 0, 1, ""},
      {WorldKind::Chat, true, 0, 0, 0, "Salut!"},      {WorldKind::Remove, false, 1, 0, 0, ""},
  };
  std::vector<WorldEvent> events;
  for (int i = 0; static_cast<int>(events.size()) < EventCount; ++i) {
    const Row& row = Rows[i % std::size(Rows)];
    WorldEvent event;
    event.Kind = row.kind;
    event.Vid = row.own ? OwnVid : row.vid == 0 ? 0 : 4000 + static_cast<uint32_t>(i % 8);
    event.X = row.x;
    event.Y = row.x == 0 ? 0 : 25600;
    event.Value = row.value;
    event.Text = row.text;
    events.push_back(std::move(event));
  }
  return events;
}

// The development map's scene with its own online panel, in the world on a session whose network task does not
// run: the entry is fed to it as the task would.
struct InWorld {
  explicit InWorld(WorldPanels table) : scratch("kelvox-world-bench") {
    Platform::Log::SetEchoToStderr(false);
    WorldPanels::Process() = std::move(table);
    Platform::RuntimeOptions options;
    options.arguments = {"-kelvo-language=en"};
    options.dataFolder = scratch.Path() / "data";
    options.resourcesFolder = std::string(KELVOX_SOURCE_DIR) + "/content/dev/core";
    options.environment["KELVO_SERVER_HOST"] = "127.0.0.1";
    options.clock = &clock;
    runtime = std::make_unique<Platform::Runtime>(options);
    auto& scenes = runtime->Get<Platform::SceneManager>();
    World::MapScene::Register(scenes);
    std::ifstream file(std::string(KELVOX_SOURCE_DIR) + "/content/dev/world/Scenes/kelvox_map_a1.scene.json");
    scenes.AddBuildScene("Scenes/kelvox_map_a1", std::string(World::MapScene::BuilderName), nlohmann::json::parse(file));
    runtime->Boot();
    runtime->Step(Frame);
    panel = scenes.ActiveScene().FindFirst<OnlinePanel>();
    if (panel == nullptr) std::abort();
    panel->SetSessionFactory([this](std::string, Platform::SecretBytes, std::string, std::string, int32_t) {
      return std::make_shared<OnlineSession>(shared);
    });
    Platform::Element& root = *panel->Document();
    root.Find<Platform::TextField>(OnlinePanel::LoginName)->SetValue("kelvox");
    root.Find<Platform::TextField>(OnlinePanel::PasswordName)->SetValue("kelvox-dev");
    panel->Connect();
    OnlineSession::Update entered;
    entered.Kind = OnlineSession::UpdateKind::Entered;
    entered.Entry = 1;
    entered.Position = {.Vid = OwnVid, .X = 12800, .Y = 25600, .MapIndex = 1, .Name = "Wanderer",
                        .MapName = "kelvox_map_a1"};
    shared->incoming.Enqueue(entered);
    OnlineSession::Update applied;
    applied.Kind = OnlineSession::UpdateKind::InitialWorldApplied;
    shared->incoming.Enqueue(applied);
    for (int i = 0; i < 4; ++i) runtime->Step(Frame);
    if (!panel->WorldSide().InWorld()) std::abort();
  }
  ~InWorld() {
    runtime.reset();
    WorldPanels::Process() = WorldPanels{};
  }

  const Platform::Subscription shell = OnlinePanel::RegisterShell();
  Bench::ScratchFolder scratch;
  Platform::ManualClock clock;
  std::shared_ptr<OnlineSession::Shared> shared = std::make_shared<OnlineSession::Shared>();
  std::unique_ptr<Platform::Runtime> runtime;
  OnlinePanel* panel = nullptr;
};

// The port panels a desktop entry creates, as the shell calls them.
struct Ports {
  Network::OnlineChatPort* chat = nullptr;
  Network::OnlineQuestsPort* quests = nullptr;
  Network::OnlineExchangePort* exchange = nullptr;
  Network::OnlineFishingPort* fishing = nullptr;
  Network::OnlineMiningPort* mining = nullptr;
  Network::OnlineFriendsPort* friends = nullptr;
  Network::OnlinePartyPort* party = nullptr;
  Network::OnlineInventoryPort* inventory = nullptr;
  Network::OnlineSkillsPort* skills = nullptr;
  Network::OnlineShopPort* shop = nullptr;
  Network::OnlineActorsPort* actors = nullptr;
  Network::OnlineMinimapPort* minimap = nullptr;
  Network::OnlinePlayerActionsPort* playerActions = nullptr;
  // The shell's own windows.
  Network::OnlineLife* life = nullptr;
  Network::OnlineExperience* experience = nullptr;
  Network::OnlineAffects* affects = nullptr;
  Network::OnlineCharacter* character = nullptr;
};

// The shell's own windows of an entry, for the bare loops.
void TakeOwnWindows(Ports& ports, const OnlinePanel& panel) {
  ports.life = panel.Life();
  ports.experience = panel.Experience();
  ports.affects = panel.Affects();
  ports.character = panel.CharacterSheet();
  if (!ports.life || !ports.experience || !ports.affects || !ports.character) std::abort();
}

// What routing calls on the port panels for one event outside the stop rules.
void BareRoute(const Ports& p, const WorldEvent& event) {
  p.chat->Receive(event, OwnVid);
  p.experience->Receive(event, OwnVid);
  p.quests->Receive(event);
  p.affects->Receive(event, OwnVid);
  p.exchange->Receive(event);
  p.fishing->Receive(event);
  p.mining->Receive(event);
  p.friends->Receive(event);
  p.party->Receive(event);
  const bool mine = event.Vid == OwnVid;
  if (event.Vid == 0 || mine) p.actors->ReceiveLocalPlayer(event);
  if (event.Vid == 0 || mine) p.life->Receive(event);
  p.inventory->Receive(event, OwnVid);
  p.character->Receive(event, OwnVid);
  p.skills->Receive(event, OwnVid);
  p.shop->Receive(event);
  if (!mine) p.actors->Receive(event);
}

// What the late tick calls on the port panels.
void BareTick(const Ports& p) {
  p.chat->Tick(true);
  p.life->Tick();
  p.experience->Tick();
  p.affects->Tick();
  p.quests->Tick(true);
  p.minimap->Tick();
  p.fishing->Tick();
  p.mining->Tick();
  p.skills->Tick(true);
  p.character->Tick(true);
  p.actors->Tick(true);
  p.exchange->Tick();
  p.playerActions->Tick(true);
  p.friends->Tick(true);
  p.party->Tick();
  p.inventory->Tick(true);
  p.shop->Tick(true);
}

// Null objects of every port above, kept alive by the benchmark.
struct NullPorts {
  NullPorts() {
    ports = {&chat, &quests, &exchange, &fishing, &mining, &friends, &party, &inventory, &skills, &shop, &actors,
             &minimap, &playerActions};
  }
  Network::OnlineChatPort::Null chat;
  Network::OnlineQuestsPort::Null quests;
  Network::OnlineExchangePort::Null exchange;
  Network::OnlineFishingPort::Null fishing;
  Network::OnlineMiningPort::Null mining;
  Network::OnlineFriendsPort::Null friends;
  Network::OnlinePartyPort::Null party;
  Network::OnlineInventoryPort::Null inventory;
  Network::OnlineSkillsPort::Null skills;
  Network::OnlineShopPort::Null shop;
  Network::OnlineActorsPort::Null actors;
  Network::OnlineMinimapPort::Null minimap;
  Network::OnlinePlayerActionsPort::Null playerActions;
  Ports ports;
};

Ports RecordedPorts(const RecordingPanels& r) {
  return {r.chat, r.quests, r.exchange, r.fishing, r.mining, r.friends, r.party, r.inventory, r.skills, r.shop,
          r.actors, r.minimap, r.playerActions};
}

constexpr size_t JournalRoom = 1 << 16;

void Report(benchmark::State& state, uint64_t allocationsBefore) {
  state.counters["allocations/pass"] = static_cast<double>(Bench::AllocationCount() - allocationsBefore) /
                                       static_cast<double>(state.iterations());
}

void BM_RouteMixedEventsAllNull(benchmark::State& state) {
  InWorld world{WorldPanels{}};
  const std::vector<WorldEvent> events = MixedEvents();
  Network::OnlineWorldPort& side = world.panel->WorldSide();
  for (const WorldEvent& event : events) side.Receive(event);
  const uint64_t before = Bench::AllocationCount();
  for (auto _ : state) {
    for (const WorldEvent& event : events) side.Receive(event);
  }
  Report(state, before);
  state.SetItemsProcessed(state.iterations() * EventCount);
}
BENCHMARK(BM_RouteMixedEventsAllNull);

void BM_BareCallsOnNullPortsForMixedEvents(benchmark::State& state) {
  InWorld world{WorldPanels{}};
  NullPorts nulls;
  const std::vector<WorldEvent> events = MixedEvents();
  Ports ports = nulls.ports;
  TakeOwnWindows(ports, *world.panel);
  const uint64_t before = Bench::AllocationCount();
  for (auto _ : state) {
    // The calls stay virtual: the compiler cannot see which objects these are.
    benchmark::DoNotOptimize(ports);
    for (const WorldEvent& event : events) BareRoute(ports, event);
  }
  Report(state, before);
  state.SetItemsProcessed(state.iterations() * EventCount);
}
BENCHMARK(BM_BareCallsOnNullPortsForMixedEvents);

// Through the shell, or the same recording panels called in the bare loop.
void BM_MixedEventsOnRecordingPanels(benchmark::State& state, bool throughShell) {
  RecordingPanels recording;
  WorldPanels table;
  recording.Fill(table);
  InWorld world{std::move(table)};
  const std::vector<WorldEvent> events = MixedEvents();
  Network::OnlineWorldPort& side = world.panel->WorldSide();
  Ports ports = RecordedPorts(recording);
  TakeOwnWindows(ports, *world.panel);
  recording.journal.reserve(JournalRoom);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ports);
    for (const WorldEvent& event : events) {
      if (throughShell) {
        side.Receive(event);
      } else {
        BareRoute(ports, event);
      }
    }
    state.PauseTiming();
    recording.journal.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * EventCount);
}
BENCHMARK_CAPTURE(BM_MixedEventsOnRecordingPanels, RoutedByTheShell, true);
BENCHMARK_CAPTURE(BM_MixedEventsOnRecordingPanels, BareLoop, false);

void BM_LateTickStandingAllNull(benchmark::State& state) {
  InWorld world{WorldPanels{}};
  Network::OnlineWorldPort& side = world.panel->WorldSide();
  side.LateTick();
  const uint64_t before = Bench::AllocationCount();
  for (auto _ : state) side.LateTick();
  Report(state, before);
}
BENCHMARK(BM_LateTickStandingAllNull);

void BM_BareTickCallsOnNullPorts(benchmark::State& state) {
  InWorld world{WorldPanels{}};
  NullPorts nulls;
  Ports ports = nulls.ports;
  TakeOwnWindows(ports, *world.panel);
  const uint64_t before = Bench::AllocationCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ports);
    BareTick(ports);
  }
  Report(state, before);
}
BENCHMARK(BM_BareTickCallsOnNullPorts);

}  // namespace
