#pragma once
// The actor registry on a headless map scene: map audio that knows "LEVELUP", a walker, a main camera looking
// at the map, a UI document with the elements the registry binds, and content in one core pack: three races
// ("wolf" 101, a monster with every clip; "ghost" 9001, without "walk" and "attack" and without renderers;
// "man" 2, a player in two renderers with a skin), the fishing and mining effect catalogs with their effects.
// The map has one sector of 256 with a bump in its middle (height 10 at its centre, 0 at its edges) and water
// in the cells x 200..230, z 0..255; a second sector two places along x is flat at height 2; between them there
// is no ground. Server points are world × 100 + (1000, 2000).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "online/actors/OnlineActors.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/FrameTime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiDocument.h"
#include "protocol/OnlineSession.Shared.h"
#include "protocol/OnlineSession.h"
#include "world/MapAudioFixture.h"
#include "world/MapFixture.h"
#include "world/WorldWalker.h"

namespace Kelvox::Network::Testing {

using Platform::Element;
using Platform::Vec3;
using nlohmann::json;

class ActorsFixture : public World::Testing::MapFixtureOf<World::Testing::MapAudioFixture> {
 protected:
  static constexpr Platform::Vec2Int Origin{1000, 2000};
  static constexpr uint32_t OwnVid = 77;
  static constexpr int32_t Wolf = 101;
  static constexpr int32_t Ghost = 9001;
  static constexpr int32_t Man = 2;
  static constexpr float WaterHeight = -0.3f;
  static constexpr double Frame = 1.0 / 64;

  ActorsFixture() {
    FishingSurfaceEffects::ResetForTests();
    MiningMotion::ResetForTests();
  }

  static json Clip(double length, bool loop) { return {{"length", length}, {"loop", loop}}; }
  static json Mesh(Vec3 lo, Vec3 hi) { return {{"vertices", {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}}}; }
  static json Drawn(const std::string& name, const std::string& mesh) {
    return {{"name", name},
            {"components",
             {{{"type", "MeshFilter"}, {"fields", {{"mesh", mesh}}}},
              {{"type", "MeshRenderer"}, {"fields", {{"materials", {"Materials/fur"}}}}}}}};
  }
  static json Effect(const std::string& name) { return {{"name", name}}; }

  // Writes the content; `actors` replaces the actor catalog when given.
  void WriteContent(Platform::PackWriter& w) {
    for (const auto& [name, length, loop] : std::vector<std::tuple<std::string, double, bool>>{
             {"idle", 2, true}, {"move", 1, true}, {"walk", 1.2, true}, {"hit", 0.4, false}, {"attack", 0.75, false},
             {"dead", 1.5, false}, {"throw", 0.625, false}, {"wait", 1, true}, {"stop", 0.5, false},
             {"catch", 0.875, false}, {"fail", 0.375, false}, {"dig", 1, true}, {"dance", 3, false}}) {
      w.AddJson("Clips/" + name, "clip", Clip(length, loop));
    }
    w.AddJson("Meshes/wolf", "mesh", Mesh({-0.5f, 0, -1}, {0.5f, 1.2f, 1}));
    w.AddJson("Meshes/body", "mesh", Mesh({-0.4f, 0, -0.3f}, {0.4f, 1.5f, 0.3f}));
    w.AddJson("Meshes/hair", "mesh", Mesh({-0.2f, 1.5f, -0.2f}, {0.2f, 1.8f, 0.25f}));
    w.AddJson("Materials/fur", "material", json::object());
    json wolf = Drawn("Wolf", "Meshes/wolf");
    wolf["components"].push_back({{"type", "Animator"}, {"fields", json::object()}});
    w.AddJson("Models/wolf", "template", wolf);
    w.AddJson("Models/ghost", "template", {{"name", "Ghost"}});
    w.AddJson("Models/man", "template",
              {{"name", "Man"}, {"children", {Drawn("Body", "Meshes/body"), Drawn("Hair", "Meshes/hair")}}});
    w.AddJson("Textures/man", "texture", {{"width", 8}, {"height", 8}});
    w.AddText(std::string(ActorCatalog::ResourceName), actorCatalog.dump());
    w.AddText(std::string(FishingSurfaceEffects::CatalogName), fishingCatalog.dump());
    w.AddText(std::string(MiningMotion::CatalogName), miningCatalog.dump());
    for (const char* effect : {"splash", "ripple", "bite", "catch", "fail", "stop"}) {
      w.AddJson(std::string(FishingSurfaceEffects::EffectFolder) + effect, "template", Effect(effect));
    }
    w.AddJson(std::string(MiningMotion::EffectFolder) + "spark", "template", Effect("spark"));
  }

  static json DefaultActors() {
    const json allClips = {{"idle", "Clips/idle"},     {"move", "Clips/move"},   {"walk", "Clips/walk"},
                           {"hit", "Clips/hit"},       {"attack", "Clips/attack"}, {"dead", "Clips/dead"},
                           {"fishingThrow", "Clips/throw"}, {"fishingWait", "Clips/wait"},
                           {"fishingStop", "Clips/stop"},   {"fishingCatch", "Clips/catch"},
                           {"fishingFail", "Clips/fail"},   {"dig", "Clips/dig"}};
    json wolf = allClips;
    wolf.update({{"race", Wolf}, {"level", 5}, {"model", "Models/wolf"}});
    json ghost = {{"race", Ghost}, {"level", 0}, {"model", "Models/ghost"}, {"idle", "Clips/idle"},
                  {"move", "Clips/move"}, {"dead", "Clips/dead"}};
    json man = allClips;
    man.update({{"race", Man},
                {"level", 0},
                {"model", "Models/man"},
                {"skin", "Textures/man"},
                {"emotions", {{{"alias", "dance"}, {"clip", "Clips/dance"}}}}});
    return {{"entries", {wolf, ghost, man}}};
  }
  static json DefaultFishing() {
    return {{"events",
             {{{"phase", "Throw"}, {"effect", "splash"}, {"time", 0.5}, {"duration", 2}},
              {{"phase", "Wait"}, {"effect", "ripple"}, {"time", 0.25}, {"duration", 1.5}},
              {{"phase", "React"}, {"effect", "bite"}, {"time", 0}, {"duration", 1}},
              {{"phase", "Stop"}, {"effect", "stop"}, {"time", 0}, {"duration", 0}},
              {{"phase", "Catch"}, {"effect", "catch"}, {"time", 0.125}, {"duration", 0}}}}};
  }
  static json DefaultMining() {
    return {{"effect", "spark"}, {"time", 0.25}, {"duration", 0.5}, {"position", {0, 1, 0.5}}};
  }

  // The map, the walker, the camera, the audio and the document; then the registry.
  void Build(bool mobile = false) {
    extraContent = [this](Platform::PackWriter& w) {
      WriteContent(w);
      World::Testing::SectorMask mask;
      for (int x = 200; x <= 230; ++x) {
        for (int z = 0; z < 256; ++z) mask.Set(x, z, World::WorldMap::CellWater);
      }
      w.AddText("actors/mask", mask.bytes);
    };
    StartAudio(AudioWithLevelUp());
    BuildMap();
    walkerObject = &Scenes().CreateObject("Walker");
    walker = &walkerObject->AddComponent<World::WorldWalker>();
    walker->SetEnabled(false);
    Look({128, 12, 90}, {128, 4, 128});
    BuildDocument(mobile);
    Frames(1, Frame);
    actors = std::make_unique<OnlineActors>(Root(), *map_, *walker, session, OwnVid);
  }

  static json AudioWithLevelUp() {
    json audio = DefaultAudio();
    audio["effects"].push_back({{"key", "LEVELUP"}, {"events", {{{"time", 0}, {"sound", "sound/u2.wav"}}}}});
    audio["effects"].push_back({{"key", "HEAL"}, {"events", {{{"time", 0}, {"sound", "sound/d1.wav"}}}}});
    return audio;
  }

  void BuildMap() {
    MakeMap("kelvox_map_test");
    std::vector<World::WorldMap::Sector> sectors;
    World::WorldMap::Sector bump;
    bump.grid = {0, 0};
    Platform::SceneObject& terrainObject = Scenes().ActiveScene().CreateObject("Terrain", mapObject_);
    bump.terrain = Platform::Ref(&terrainObject.AddComponent<Platform::Terrain>(
        3, Vec3{256, 10, 256}, std::vector<float>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    bump.attributes = Text("actors/mask");
    sectors.push_back(std::move(bump));
    sectors.push_back(MakeSector({2, 0}, 256, 1));
    map_->Configure("kelvox_map_test", Origin, 256, std::move(sectors), {});
    // The water's surface over the water cells, under the bump's terrain.
    Platform::SceneObject& water = Scenes().ActiveScene().CreateObject("Water", &terrainObject);
    const std::vector<Vec3> quad{{200, WaterHeight, 0}, {231, WaterHeight, 0}, {231, WaterHeight, 256}, {200, WaterHeight, 256}};
    water.AddComponent<Platform::MeshFilter>().SetSharedMesh(Platform::AssetRef<Platform::Mesh>(
        std::make_shared<Platform::Mesh>(quad, std::vector<uint32_t>{0, 3, 2, 0, 2, 1})));
    // The masks are read at the first query: now, while their pack is the content, as entry does.
    float height = 0;
    map_->TryGetHeight({1, 0, 1}, height);
  }

  void Look(Vec3 eye, Vec3 at) {
    camera->Object().SetPosition(eye);
    camera->Object().SetRotation(Platform::Quat::LookRotation(at - eye));
  }

  void BuildDocument(bool mobile) {
    document = &Scenes().CreateObject("Document").AddComponent<Platform::UiDocument>();
    Element& root = document->Root();
    if (mobile) root.AddClass(OnlineActors::MobileModeClass);
    root.Add<Element>(std::string(OnlineActors::LabelsName));
    Element& board = root.Add<Element>(std::string(OnlineActors::BoardName));
    board.InlineStyle().display = Platform::Display::None;
    board.Add<Platform::Label>().SetName(std::string(OnlineActors::TitleName));
    board.Add<Element>(std::string(OnlineActors::HealthName));
    board.Add<Platform::Button>().SetName(std::string(OnlineActors::CloseTargetName));
    Element& dialog = root.Add<Element>(std::string(OnlineActors::DialogName));
    dialog.Add<Element>(std::string(OnlineActors::ChoicesName));
    dialog.Add<Platform::Label>().SetName(std::string(OnlineActors::TextName));
    dialog.Add<Platform::Button>().SetName(std::string(OnlineActors::CloseQuestName));
  }
  Element& Root() { return document->Root(); }

  static int32_t ServerX(float x) { return static_cast<int32_t>(std::lround(x * 100)) + Origin.x; }
  static int32_t ServerY(float z) { return static_cast<int32_t>(std::lround(z * 100)) + Origin.y; }

  static WorldEvent Event(WorldKind kind, uint32_t vid) {
    WorldEvent event;
    event.Kind = kind;
    event.Vid = vid;
    return event;
  }
  static WorldEvent AddEvent(uint32_t vid, int32_t race, int32_t type, float x, float z, int32_t value = 0,
                             float angle = 0) {
    WorldEvent event = Event(WorldKind::Add, vid);
    event.Race = race;
    event.Type = type;
    event.X = ServerX(x);
    event.Y = ServerY(z);
    event.Value = value;
    event.Angle = angle;
    return event;
  }
  static WorldEvent MoveEvent(uint32_t vid, float x, float z, int32_t type = 0, int32_t duration = 0,
                              float angle = 0) {
    WorldEvent event = Event(WorldKind::Move, vid);
    event.X = ServerX(x);
    event.Y = ServerY(z);
    event.Type = type;
    event.Duration = duration;
    event.Angle = angle;
    return event;
  }
  static WorldEvent Valued(WorldKind kind, uint32_t vid, int32_t value, std::string text = {}) {
    WorldEvent event = Event(kind, vid);
    event.Value = value;
    event.Text = std::move(text);
    return event;
  }

  OnlineActors::Actor& Added(uint32_t vid, int32_t race, int32_t type, float x = 128, float z = 128, int32_t value = 0) {
    actors->Receive(AddEvent(vid, race, type, x, z, value));
    OnlineActors::Actor* actor = actors->Find(vid);
    EXPECT_NE(actor, nullptr) << "actor " << vid;
    return *actor;
  }
  double GameNow() { return Get<Platform::FrameTime>().Time(); }
  static Platform::ClipPlayer& Clips(const OnlineActors::Actor& actor) { return *actor.Animation.Get(); }
  // The clip being faded in or played last.
  static std::string LastClip(const OnlineActors::Actor& actor) {
    const auto journal = Clips(actor).Journal();
    return journal.empty() ? "" : journal.back();
  }
  float HeightAt(float x, float z) {
    float height = 0;
    EXPECT_TRUE(map_->TryGetHeight({x, 0, z}, height));
    return height;
  }

  std::shared_ptr<OnlineSession::Shared> shared = std::make_shared<OnlineSession::Shared>();
  OnlineSession session{shared};
  json actorCatalog = DefaultActors();
  json fishingCatalog = DefaultFishing();
  json miningCatalog = DefaultMining();
  Platform::SceneObject* walkerObject = nullptr;
  World::WorldWalker* walker = nullptr;
  Platform::UiDocument* document = nullptr;
  std::unique_ptr<OnlineActors> actors;
};

}  // namespace Kelvox::Network::Testing
