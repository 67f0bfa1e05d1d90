// The registry in a running client: the real online panel on desktop logs in to the local game server, enters
// the world through a world side of this test's own that routes the actor events as the shell does, and the
// server's scripted monster appears, runs, walks back, strikes, dies and disappears.

#include <memory>
#include <string>

#include "online/actors/ActorsContent.h"
#include "online/actors/OnlineActors.h"
#include "online/shell/PanelFixture.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/FrameTime.h"
#include "protocol/OnlineSession.h"
#include "world/WorldWalker.h"

namespace Kelvox::Network::Testing {
namespace {

using Platform::Vec3;

// The world side as the shell's will route it: the own vid and vid 0 to the local player's path, every other
// vid and 0 to the registry; the registry is built at entry and ticked late in every frame.
class ActorsWorld final : public OnlineWorldPort {
 public:
  ActorsWorld(Platform::Element& document, World::WorldMap& map, World::WorldWalker& walker)
      : document_(&document), map_(&map), walker_(&walker) {}

  void Enter(const Position& position, const std::shared_ptr<OnlineSession>& session) override {
    Clear();
    session_ = session;
    ownVid_ = position.Vid;
    actors = std::make_unique<OnlineActors>(*document_, *map_, *walker_, *session_, ownVid_);
    session_->SetWorldReady();
  }
  void Receive(const WorldEvent& event) override {
    if (!actors) return;
    if (event.Vid == 0 || event.Vid == ownVid_) actors->ReceiveLocalPlayer(event);
    if (event.Vid != ownVid_) actors->Receive(event);
  }
  void InitialWorldApplied() override {}
  void Clear() override {
    actors.reset();
    session_.reset();
  }
  void LateTick() override {
    if (actors) actors->Tick(true);
  }
  bool Contains(const Platform::Element&) const override { return false; }
  void InvokeTouchCommand(World::MobileControls::Command) override {}
  bool InWorld() const override { return actors != nullptr; }

  std::unique_ptr<OnlineActors> actors;

 private:
  Platform::Element* document_;
  World::WorldMap* map_;
  World::WorldWalker* walker_;
  std::shared_ptr<OnlineSession> session_;
  uint32_t ownVid_ = 0;
};

constexpr uint32_t kMonster = 5001;
constexpr double Frame = 1.0 / 64;

class ActorsEndToEndTest : public PanelFixture {
 protected:
  ActorsEndToEndTest() {
    FishingSurfaceEffects::ResetForTests();
    MiningMotion::ResetForTests();
  }

  void Prepare() {
    ActorsContent content;
    content.Write([&](const std::string& name, const std::string& tag, const nlohmann::json& value) {
      WriteResource(tag == "text" ? name + ".json" : name + "." + tag + ".json", value.dump());
    });
    SeedCharacter();
    Build();
    // A slope rising 1 in 51.2 along x under the start point (128, 256) and the monster's ground.
    Platform::SceneObject& ground = Get<Platform::SceneManager>().ActiveScene().CreateObject("Slope", &map_->Object());
    World::WorldMap::Sector sector;
    sector.terrain =
        Platform::Ref(&ground.AddComponent<Platform::Terrain>(2, Vec3{512, 10, 512}, std::vector<float>{0, 1, 0, 1}));
    std::vector<World::WorldMap::Sector> sectors;
    sectors.push_back(std::move(sector));
    map_->Configure("kelvox_map_test", {}, 512, std::move(sectors), {});

    auto& scenes = Get<Platform::SceneManager>();
    walker_ = &scenes.CreateObject("Walker").AddComponent<World::WorldWalker>();
    walker_->SetEnabled(false);
    Platform::SceneObject& eye = scenes.CreateObject("Main Camera");
    eye.SetPosition({131, 8, 250});
    eye.SetRotation(Platform::Quat::LookRotation(Vec3{132, 3, 257} - eye.Position()));
    eye.AddComponent<Platform::Camera>().SetMain(true);
    ActorsContent::AddElements(*root_);
    auto world = std::make_unique<ActorsWorld>(*root_, *map_, *walker_);
    world_side_ = world.get();
    panel_->SetWorld(std::move(world));
    Frames(1);  // the scene's components start
  }

  // Plays a step of the server's actor script and waits, in frames of no time, until `arrived` holds.
  bool Say(const std::string& step, const std::function<bool()>& arrived) {
    panel_->Session()->Chat(0, "/dev_actors " + step);
    return Until(arrived);
  }
  OnlineActors::Actor* Monster() const { return world_side_->actors ? world_side_->actors->Find(kMonster) : nullptr; }
  double Now() { return Get<Platform::FrameTime>().Time(); }
  void Advance(double seconds) {
    for (double done = 0; done < seconds - 1e-9; done += Frame) runtime_->Step(Frame);
  }
  float Height(float x, float z) {
    float height = 0;
    EXPECT_TRUE(map_->TryGetHeight({x, 0, z}, height));
    return height;
  }

  World::WorldWalker* walker_ = nullptr;
  ActorsWorld* world_side_ = nullptr;
};

TEST_F(ActorsEndToEndTest, AScriptedMonsterAppearsRunsWalksStrikesDiesAndDisappears) {
  Prepare();
  // What the scene's own document lacks is the fixture's business: the log is read from the login on.
  const size_t logged = log_.Lines().size();
  LogIn();
  ui_->Click("roster-entry-0");
  ASSERT_TRUE(UntilHandled(Kind::Entered));
  ASSERT_TRUE(Until([&] { return world_side_->actors != nullptr; }));

  ASSERT_TRUE(Say("spawn", [&] { return Monster() != nullptr; }));
  OnlineActors::Actor* wolf = Monster();
  EXPECT_EQ(wolf->Object->Name(), "Kelvox actor 101 (5001)");
  EXPECT_NEAR(wolf->Object->Position().x, 131, 1e-3);
  EXPECT_NEAR(wolf->Object->Position().y, Height(131, 257), 1e-4);
  Advance(Frame);
  EXPECT_EQ(wolf->Label->InlineStyle().display, Platform::Display::Flex) << "its label is on screen";

  // The run: 3.5 along x in one second, on the slope at every quarter.
  ASSERT_TRUE(Say("run", [&] { return Monster()->End > 0; }));
  const double runStart = Monster()->Start;
  EXPECT_NEAR(Monster()->End - runStart, 1, 1e-9);
  for (int quarter = 1; quarter <= 4; ++quarter) {
    Advance(runStart + 0.25 * quarter - Now());
    const float x = 131 + 3.5f * std::min(1.0f, 0.25f * static_cast<float>(quarter));
    EXPECT_NEAR(Monster()->Object->Position().x, x, 0.06f) << quarter;
    EXPECT_NEAR(Monster()->Object->Position().y, Height(Monster()->Object->Position().x, 257), 1e-4) << quarter;
  }
  Advance(Frame);
  EXPECT_TRUE(Monster()->Animation->IsPlaying("idle"));

  // Back at a walk: the same 3.5 take 2.1875 s.
  ASSERT_TRUE(Say("walk", [&] { return Monster()->End > 0 && Monster()->Walking; }));
  EXPECT_NEAR(Monster()->End - Monster()->Start, 2.1875, 1e-9);
  Advance(1);
  EXPECT_TRUE(Monster()->Animation->IsPlaying("walk"));
  EXPECT_NEAR(Monster()->Object->Position().x, 134.5f - 1.6f, 0.05f);
  Advance(1.25);
  EXPECT_NEAR(Monster()->Object->Position().x, 131, 1e-3);

  ASSERT_TRUE(Say("attack", [&] { return Monster()->AttackUntil > Now(); }));
  EXPECT_TRUE(Monster()->Animation->IsPlaying("attack"));

  ASSERT_TRUE(Say("kill", [&] { return Monster()->Dead; }));
  Advance(2);
  const Platform::ClipState* dead = Monster()->Animation->State("dead");
  EXPECT_TRUE(Monster()->Animation->IsPlaying("dead"));
  EXPECT_DOUBLE_EQ(dead->Time(), dead->Length()) << "held on its last frame";
  EXPECT_EQ(Monster()->Label->InlineStyle().display, Platform::Display::None);

  Platform::Ref<Platform::SceneObject> body = Monster()->Object;
  Platform::Ref<Platform::Label> label = Monster()->Label;
  ASSERT_TRUE(Say("remove", [&] { return Monster() == nullptr; }));
  Advance(Frame);
  EXPECT_FALSE(body);
  EXPECT_FALSE(label);
  EXPECT_EQ(world_side_->actors->Count(), 2u) << "the greeting player and the shopkeeper stay";

  const auto lines = log_.Lines();
  for (size_t i = logged; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].level, Platform::LogLevel::Info) << lines[i].text;
  }
}

}  // namespace
}  // namespace Kelvox::Network::Testing
