#pragma once
// The client as it runs against the local game server: the development content (its core folder as the built-in
// resources, both map scenes of its world folder in the build list), the shell registered so that the scene
// entry adds the real online panel with its own world side and session factory, and the server in this process
// on a loopback address of the test's own. Frames run on the runtime's manual clock; waits for the server are
// bounded in real time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/ContentFixture.h"
#include "content/GameText.h"
#include "devserver/GameWorld.h"
#include "devserver/LocalGameServer.h"
#include "devserver/LoopbackAddress.h"
#include "devserver/PacketRecord.h"
#include "online/shell/OnlinePanel.h"
#include "online/shell/RecordingPanels.h"
#include "online/shell/WorldPanels.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiDriver.h"
#include "protocol/OnlineWorldTravel.h"
#include "support/TestPaths.h"
#include "world/MapScene.h"
#include "world/WorldMap.h"
#include "world/WorldWalker.h"

namespace Kelvox::Network::Testing {

class WorldEndToEndFixture : public ContentFixture {
 protected:
  using Update = OnlineSession::Update;
  using Kind = OnlineSession::UpdateKind;
  using ClientPacket = DevServer::ClientPacket;

  static constexpr std::chrono::milliseconds Patience{10000};
  static constexpr const char* Login = "kelvox";
  static constexpr const char* Password = "kelvox-dev";
  static constexpr const char* FirstMap = "kelvox_map_a1";
  static constexpr const char* SecondMap = "kelvox_map_b1";
  static constexpr uint8_t ChatHeader = 3;
  static constexpr uint8_t MoveHeader = 7;
  static constexpr uint8_t EnterGameHeader = 10;
  static constexpr uint8_t PongHeader = 254;

  WorldEndToEndFixture() : server_(address_.Ip(), world_) { OnlineWorldTravel::ResetForTests(); }
  ~WorldEndToEndFixture() override {
    // The panel's session, and a carrier's, stop before the server they talk to.
    runtime_.reset();
    server_.Stop();
    OnlineWorldTravel::ResetForTests();
  }

  // Boots on the first map; `arguments` go to the runtime beside the language.
  void Boot(std::vector<std::string> arguments = {}) {
    Platform::RuntimeOptions options = Options();
    options.arguments = std::move(arguments);
    options.arguments.push_back("-kelvo-language=en");
    // The development content's core, and what a test adds to it.
    std::filesystem::copy(Kelvox::Testing::SourceDir() / "content/dev/core", ResourcesFolder(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    options.environment["KELVO_SERVER_HOST"] = address_.Ip();
    Start(std::move(options));
    auto& scenes = Scenes();
    World::MapScene::Register(scenes);
    for (const char* map : {FirstMap, SecondMap}) {
      std::ifstream file(Kelvox::Testing::SourceDir() / "content/dev/world/Scenes" / (std::string(map) + ".scene.json"));
      scenes.AddBuildScene(std::string("Scenes/") + map, std::string(World::MapScene::BuilderName),
                           nlohmann::json::parse(file));
    }
    runtime_->Boot();
    ASSERT_TRUE(Until([&] { return Panel() != nullptr && Panel()->Document() != nullptr; }));
    Watch(*Panel());
  }

  // The map audio's catalog, which the development content does not have: the default field music and "town.mp3".
  void AddFieldMusic() {
    const nlohmann::json music = nlohmann::json::array(
        {{{"key", "kvbg.mp3"}, {"clip", "Audio/kvbg"}}, {{"key", "town.mp3"}, {"clip", "Audio/town"}}});
    WriteResource("KelvoxOriginalAudio.data.json",
                  nlohmann::json{{"type", "OriginalAudioData"}, {"sounds", nlohmann::json::array()}, {"music", music}}
                      .dump());
    for (const char* clip : {"kvbg", "town"}) WriteResource(std::string("Audio/") + clip + ".audio.json", R"({"length": 1})");
  }

  Platform::SceneManager& Scenes() { return Get<Platform::SceneManager>(); }
  OnlinePanel* Panel() { return Scenes().ActiveScene().FindFirst<OnlinePanel>(); }
  World::WorldWalker& Walker() { return *Scenes().ActiveScene().FindFirst<World::WorldWalker>(); }
  World::WorldMap& Map() { return *Scenes().ActiveScene().FindFirst<World::WorldMap>(); }
  bool InWorld() {
    OnlinePanel* panel = Panel();
    return panel != nullptr && panel->WorldSide().InWorld();
  }
  std::string Status() { return ui_->Get<Platform::Label>(OnlinePanel::StatusName).Text(); }
  Platform::Vec2Int ServerPoint() { return Map().ToServer(Walker().Object().Position()); }

  // The panel builds recording panels, and its chat, when it is made, queues `line` on the session.
  void RecordPanels(const std::string& line) {
    recording_.Fill(panels_);
    panels_.Chat = [chat = panels_.Chat, line](Platform::Element& document, OnlineSession& session,
                                                std::function<std::string()> name) {
      session.Chat(0, line);
      return chat(document, session, std::move(name));
    };
    Panel()->SetPanels(panels_);
  }
  size_t Journaled(std::string_view line) const { return static_cast<size_t>(std::ranges::count(recording_.journal, line)); }

  // Follows what the panel handles, and drives its document.
  void Watch(OnlinePanel& panel) {
    handledHook_ = panel.UpdateHandled.Connect([this](const Update& update) { handled_.push_back(update); });
    ui_ = std::make_unique<Platform::UiDriver>(*panel.Document());
  }

  bool Until(const std::function<bool()>& done) { return runtime_->RunUntil(done, Patience); }
  bool UntilHandled(Kind kind) {
    const size_t seen = handled_.size();
    return Until([&] {
      for (size_t i = seen; i < handled_.size(); ++i) {
        if (handled_[i].Kind == kind) return true;
      }
      return false;
    });
  }
  bool Handled(Kind kind) const {
    for (const Update& update : handled_) {
      if (update.Kind == kind) return true;
    }
    return false;
  }

  // Empire 1 and the warrior "Wanderer" in slot 0, made on the first game port.
  void SeedCharacter() {
    world_.ChooseEmpire(Login, 1);
    ASSERT_EQ(world_.Create(Login, 0, "Wanderer", 0, DevServer::LocalGameServer::GamePort),
              DevServer::GameWorld::Creation::Created);
  }
  void LogIn() {
    ui_->Click(OnlinePanel::ToggleName);
    ui_->Type(OnlinePanel::LoginName, Login);
    ui_->Type(OnlinePanel::PasswordName, Password);
    ui_->Click(OnlinePanel::ConnectName);
    ASSERT_TRUE(UntilHandled(Kind::Roster));
  }
  // Logs in, starts slot 0 and waits until the world is built and the entry's events are replayed.
  void EnterWorld(const std::function<void()>& afterSelect = {}) {
    ASSERT_NO_FATAL_FAILURE(SeedCharacter());
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ui_->Click("roster-entry-0");
    if (afterSelect) afterSelect();
    ASSERT_TRUE(UntilHandled(Kind::InitialWorldApplied));
    ASSERT_TRUE(Until([&] { return InWorld(); }));
  }

  std::vector<ClientPacket> Game() const { return server_.Record().Of(DevServer::Service::Game); }
  static std::string TextOf(const ClientPacket& packet) {
    return std::string(packet.Bytes.begin(), packet.Bytes.end());
  }
  static bool IsChat(const ClientPacket& packet, std::string_view text) {
    return packet.Header() == ChatHeader && TextOf(packet).find(text) != std::string::npos;
  }
  // Waits until the server recorded a chat line holding `text`; the packet, or none after the wait.
  std::optional<ClientPacket> AwaitChat(std::string_view text) {
    std::optional<ClientPacket> found;
    server_.Record().WaitUntil([&](const std::vector<ClientPacket>& packets) {
      for (const ClientPacket& packet : packets) {
        if (IsChat(packet, text)) found = packet;
      }
      return found.has_value();
    }, Patience);
    return found;
  }
  // Sends a chat line through the panel's session and steps frames until the server has it.
  std::optional<ClientPacket> Say(const std::string& text) {
    Panel()->Session()->Chat(0, text);
    std::optional<ClientPacket> found;
    Until([&] {
      for (const ClientPacket& packet : Game()) {
        if (IsChat(packet, text)) found = packet;
      }
      return found.has_value();
    });
    return found;
  }

  // The scene entry adds the real panel while this is held.
  Platform::Subscription shell_ = OnlinePanel::RegisterShell();
  DevServer::LoopbackAddress address_ = DevServer::LoopbackAddress::Claim();
  DevServer::GameWorld world_;
  DevServer::LocalGameServer server_;
  // Outlive the runtime, which the destructor ends first.
  WorldPanels panels_;
  RecordingPanels recording_;
  std::unique_ptr<Platform::UiDriver> ui_;
  std::vector<Update> handled_;
  Platform::Subscription handledHook_;
};

}  // namespace Kelvox::Network::Testing
