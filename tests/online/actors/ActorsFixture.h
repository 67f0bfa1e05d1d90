#pragma once
// The actor registry on a headless map scene: map audio that knows "LEVELUP", a walker, a main camera looking
// at the map, a UI document with the elements the registry binds, and the actors' content in one core pack.
// The map has one sector of 256 with a bump in its middle (height 10 at its centre, 0 at its edges) and water
// in the cells x 200..230, z 0..255; a second sector two places along x is flat at height 2; between them there
// is no ground. Server points are world × 100 + (1000, 2000).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "online/actors/ActorsContent.h"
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
#include "world/WarriorPlayer.h"
#include "world/WorldWalker.h"

namespace Kelvox::Network::Testing {

using Platform::Element;
using Platform::Vec3;
using nlohmann::json;

class ActorsFixture : public World::Testing::MapFixtureOf<World::Testing::MapAudioFixture> {
 protected:
  static constexpr Platform::Vec2Int Origin{1000, 2000};
  static constexpr uint32_t OwnVid = 77;
  static constexpr int32_t Wolf = ActorsContent::Wolf;
  static constexpr int32_t Ghost = ActorsContent::Ghost;
  static constexpr int32_t Man = ActorsContent::Man;
  static constexpr float WaterHeight = -0.3f;
  static constexpr double Frame = 1.0 / 64;

  ActorsFixture() {
    FishingSurfaceEffects::ResetForTests();
    MiningMotion::ResetForTests();
  }

  static json Mesh(Vec3 lo, Vec3 hi) { return ActorsContent::Mesh(lo, hi); }
  static json Drawn(const std::string& name, const std::string& mesh) { return ActorsContent::Drawn(name, mesh); }
  void WriteContent(Platform::PackWriter& w) {
    content.Write([&](const std::string& name, const std::string& tag, const json& value) {
      if (tag == "text") {
        w.AddText(name, value.dump());
      } else {
        w.AddJson(name, tag, value);
      }
    });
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
    if (withWarrior) walkerObject->AddComponent<World::WarriorPlayer>();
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
    if (mobile) Root().AddClass(OnlineActors::MobileModeClass);
    ActorsContent::AddElements(Root());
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
  // Steps game time by `seconds` in frames, ticking the registry late in each as the shell does.
  void Run(double seconds) {
    for (double done = 0; done < seconds - 1e-9; done += Frame) {
      Frames(1, Frame);
      actors->Tick(true);
    }
  }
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
  ActorsContent content;
  json& actorCatalog = content.actors;
  json& fishingCatalog = content.fishing;
  json& miningCatalog = content.mining;
  // A local player model on the walker's object, for what the registry asks of the player.
  bool withWarrior = false;
  Platform::SceneObject* walkerObject = nullptr;
  World::WorldWalker* walker = nullptr;
  Platform::UiDocument* document = nullptr;
  std::unique_ptr<OnlineActors> actors;
};

}  // namespace Kelvox::Network::Testing
