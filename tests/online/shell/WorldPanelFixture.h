#pragma once
// An online panel whose world side is its own: the HUD document with the login panel's elements, the map audio,
// a flat map with the scene's walker and local player, the scene entry, and a panel table of the test's own
// (empty, so every panel is its null object, until the test fills it, with the recording panels or otherwise). The session is real but its network task
// never runs: what the world sends stays in its queues for the test to read. Frames step the manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HudFixture.h"
#include "PanelScene.h"
#include "RecordingPanels.h"
#include "online/shell/OnlinePanel.h"
#include "online/shell/WorldPanels.h"
#include "protocol/OnlineSession.Shared.h"
#include "protocol/OnlineWorldTravel.h"
#include "world/MapPicker.h"
#include "world/WarriorPlayer.h"
#include "world/WorldWalker.h"

namespace Kelvox::Network::Testing {

class WorldPanelFixture : public HudFixture {
 protected:
  using Command = World::MobileControls::Command;

  static constexpr uint32_t OwnVid = 4242;
  // The development start, inside the flat map.
  static constexpr int32_t StartX = 12800;
  static constexpr int32_t StartY = 25600;

  WorldPanelFixture() { OnlineWorldTravel::ResetForTests(); }
  ~WorldPanelFixture() override {
    runtime_.reset();
    OnlineWorldTravel::ResetForTests();
  }

  // The scene, touch or desktop; the panel is initialized and shows its login.
  void BuildScene(bool touch) {
    auto options = Options();
    if (touch) options.arguments = {"-kelvo-touch", "-kelvo-language=en"};
    // Started anew with the layout's arguments.
    runtime_.reset();
    Start(options);
    GameText::Select("en");
    Frames(1);
    Build(touch);
    auto& scenes = Scenes();
    map = &PanelScene::BuildFlatMap(scenes);
    Platform::SceneObject& body = scenes.CreateObject("Walker");
    warrior = &body.AddComponent<World::WarriorPlayer>();
    walker = &body.AddComponent<World::WorldWalker>();
    walker->Configure(nullptr, map, {});
    // The test moves the walker itself.
    walker->SetEnabled(false);
    PanelScene::AddLoginElements(Root());
    picker = &document->Object().AddComponent<World::MapPicker>();
    picker->Configure(map, nullptr);
    Frames(1);
    panel = &document->Object().AddComponent<OnlinePanel>();
    panel->SetPanels(panels);
    panel->Initialize(Root(), map, walker, *picker);
  }

  // The character at the development start on this scene's map (map index 0: no catalog row needed).
  static Position StartPosition(uint16_t race = 0) {
    Position position;
    position.Vid = OwnVid;
    position.X = StartX;
    position.Y = StartY;
    position.Race = race;
    position.Name = "Wanderer";
    return position;
  }

  // Enters the world as a new scene's panel does with a travelling session.
  void Enter(const Position& position = StartPosition()) {
    panel->AdoptWorldSession(session, position, "Wanderer", 7, "127.0.0.1:kelvox");
  }

  static WorldEvent Event(WorldKind kind, uint32_t vid = OwnVid) {
    WorldEvent event;
    event.Kind = kind;
    event.Vid = vid;
    return event;
  }

  void ReceiveDeath() { panel->ReceiveWorld(Event(WorldKind::Dead)); }

  // The chat lines the session would send, in order.
  std::vector<std::string> SentChat() {
    std::vector<std::string> lines;
    OnlineSession::Shared::Queued<OnlineSession::Shared::Message> queued;
    while (shared->messages.TryDequeue(queued)) lines.emplace_back(queued.Command.Text.View());
    return lines;
  }
  // The position the session would send next, taken.
  std::optional<OnlineSession::Move> SentMove() {
    auto taken = shared->TakeMove();
    if (!taken) return std::nullopt;
    return taken->Movement;
  }

  WorldPanels panels;
  // Outlives the runtime, whose end disposes the panels still alive.
  RecordingPanels fakes;
  std::shared_ptr<OnlineSession::Shared> shared = std::make_shared<OnlineSession::Shared>();
  std::shared_ptr<OnlineSession> session = std::make_shared<OnlineSession>(shared);
  World::WorldMap* map = nullptr;
  World::WorldWalker* walker = nullptr;
  World::WarriorPlayer* warrior = nullptr;
  World::MapPicker* picker = nullptr;
  OnlinePanel* panel = nullptr;
};

}  // namespace Kelvox::Network::Testing
