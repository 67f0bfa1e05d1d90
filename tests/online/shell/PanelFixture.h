#pragma once
// An online panel on a scene built in code the way a map scene holds its login panel (toggle, panel, credentials
// with the two fields and the connect button, character list, status, close button), a flat map under the
// development start point, and the local game server in this process on a loopback address of the test's own,
// reached through KELVO_SERVER_HOST. Sessions are the real ones; the factory only notes what each was made with.
// Network waits step frames of dt 0 until the wanted state, bounded in real time.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "content/GameText.h"
#include "content/PatchContent.h"
#include "devserver/GameWorld.h"
#include "devserver/LocalGameServer.h"
#include "devserver/LoopbackAddress.h"
#include "online/shell/OnlinePanel.h"
#include "online/shell/PanelScene.h"
#include "platform/physics/Terrain.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiDocument.h"
#include "platform/ui/UiDriver.h"
#include "world/MapPicker.h"
#include "world/WorldMap.h"

namespace Kelvox::Network::Testing {

using Platform::Element;

class PanelFixture : public ContentFixture {
 protected:
  using Update = OnlineSession::Update;
  using Kind = OnlineSession::UpdateKind;

  static constexpr std::chrono::milliseconds Patience{10000};
  static constexpr const char* Login = "kelvox";
  static constexpr const char* Password = "kelvox-dev";

  struct Made {
    std::string login;
    std::string host;
    std::string language;
    int32_t release = 0;
  };

  PanelFixture() : server_(address_.Ip(), world_) {}
  ~PanelFixture() override {
    // The panel's session must stop before the server it talks to.
    runtime_.reset();
    server_.Stop();
  }

  // The touch layout, with the language given so that no first-run screen comes up.
  void BuildTouch(std::vector<std::string> arguments = {}, const std::function<void()>& beforeScene = {}) {
    arguments.insert(arguments.begin(), {"-kelvo-touch", "-kelvo-language=en"});
    Build(std::move(arguments), std::nullopt, true, beforeScene);
  }

  // Starts the runtime with the server's address as KELVO_SERVER_HOST (or `host`, or none) and builds the scene.
  // `beforeScene` runs once the runtime is up, before anything of the scene exists.
  void Build(std::vector<std::string> arguments = {}, std::optional<std::string> host = std::nullopt,
             bool withHost = true, const std::function<void()>& beforeScene = {}) {
    auto options = Options();
    options.arguments = std::move(arguments);
    if (withHost) options.environment["KELVO_SERVER_HOST"] = host.value_or(address_.Ip());
    Start(options);
    // A language is chosen, so no first-run screen comes up (the test language does not count on Android).
    GameText::Select("en");
    Frames(1);
    if (beforeScene) beforeScene();
    auto& scenes = Get<Platform::SceneManager>();
    BuildMap(scenes);
    BuildPlayer(scenes);
    Platform::SceneObject& object = scenes.CreateObject("Document");
    document_ = &object.AddComponent<Platform::UiDocument>();
    // The panel's own root, as the scene entry hands it over (the touch controls move windows below it).
    root_ = &document_->Root();
    PanelScene::AddLoginElements(*root_);
    picker_ = &object.AddComponent<World::MapPicker>();
    picker_->Configure(map_, nullptr);
    // The scene entry starts first: it builds the touch controls the panel reads its layout from.
    Frames(1);
    panel_ = &object.AddComponent<OnlinePanel>();
    panel_->SetSessionFactory([this](std::string login, Platform::SecretBytes password, std::string host,
                                     std::string language, int32_t release) {
      made_.push_back({login, host, language, release});
      return std::make_shared<OnlineSession>(std::move(login), std::move(password), std::move(host),
                                             std::move(language), release);
    });
    handledHook_ = panel_->UpdateHandled.Connect([this](const Update& update) { handled_.push_back(update.Kind); });
    panel_->Initialize(*root_, map_, walker_, *picker_);
    ui_ = std::make_unique<Platform::UiDriver>(*root_);
  }

  // Under the Android profile: the server's address as the stored game host, its content marked checked (two
  // small packs from an https origin on it), so a login goes straight on. Runs before the scene.
  void CheckGameHost() {
    Get<Platform::Preferences>().SetString("Kelvox.AndroidHost", address_.Ip());
    auto core = MountPack("core.pack", [](Platform::PackWriter& w) { w.AddText("note", "core"); });
    auto world = MountPack("world.pack", [](Platform::PackWriter& w) { w.AddScene("Scenes/a.scene", "map"); });
    PatchContent::Adopt(Checked(core, world, address_.Ip()));
  }

  void BuildMap(Platform::SceneManager& scenes) { map_ = &PanelScene::BuildFlatMap(scenes); }

  // The scene's player for the panel to enter the world with; none here.
  virtual void BuildPlayer(Platform::SceneManager& /*scenes*/) {}

  bool Until(const std::function<bool()>& done) { return runtime_->RunUntil(done, Patience); }
  // Steps frames until an update of that kind was handled.
  bool UntilHandled(Kind kind) {
    const size_t seen = handled_.size();
    return Until([&] {
      for (size_t i = seen; i < handled_.size(); ++i) {
        if (handled_[i] == kind) return true;
      }
      return false;
    });
  }

  void TypeCredentials(const std::string& login, const std::string& password) {
    Named<Platform::TextField>("game-login").SetValue(login);
    Named<Platform::TextField>("game-password").SetValue(password);
  }
  // Logs in with the development account and waits for the roster.
  void LogIn() {
    ui_->Click("online-toggle");
    TypeCredentials(Login, Password);
    ui_->Click("connect");
    ASSERT_TRUE(UntilHandled(Kind::Roster));
  }
  // An account with empire 1 and a warrior "Wanderer" in slot 0.
  void SeedCharacter(const std::string& name = "Wanderer", uint8_t slot = 0) {
    world_.ChooseEmpire(Login, 1);
    ASSERT_EQ(world_.Create(Login, slot, name, 0, DevServer::LocalGameServer::GamePort),
              DevServer::GameWorld::Creation::Created);
  }

  template <class T = Element>
  T& Named(std::string_view name) {
    return ui_->Get<T>(name);
  }
  std::string Status() { return Named<Platform::Label>("online-status").Text(); }
  bool PanelShown() { return Named("online-panel").Displayed(); }

  DevServer::LoopbackAddress address_ = DevServer::LoopbackAddress::Claim();
  DevServer::GameWorld world_;
  DevServer::LocalGameServer server_;
  Platform::UiDocument* document_ = nullptr;
  Element* root_ = nullptr;
  World::WorldMap* map_ = nullptr;
  World::WorldWalker* walker_ = nullptr;
  World::MapPicker* picker_ = nullptr;
  OnlinePanel* panel_ = nullptr;
  std::unique_ptr<Platform::UiDriver> ui_;
  std::vector<Made> made_;
  std::vector<Kind> handled_;
  Platform::Subscription handledHook_;
};

}  // namespace Kelvox::Network::Testing
