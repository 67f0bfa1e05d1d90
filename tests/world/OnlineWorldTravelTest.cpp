// World travel end to end: a live session against the local game server, the map catalog read through the
// content loader from built-in resources, scenes of the build list; only the panel that adopts is the test's.

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/CatalogFixture.h"
#include "devserver/AccountStore.h"
#include "devserver/EntryScript.h"
#include "devserver/GameWorld.h"
#include "devserver/LocalGameServer.h"
#include "devserver/LoopbackAddress.h"
#include "platform/core/Log.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/SecretBytes.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "protocol/OnlineSession.h"
#include "protocol/OnlineWorldTravel.h"
#include "protocol/WorldSessionAdopter.h"
#include "protocol/support/TravelTestSource.h"

namespace Kelvox::World::Testing {
namespace {

using Network::OnlineSession;
using Network::OnlineWorldTravel;
using Network::Position;
using SessionUpdate = OnlineSession::Update;
using SessionKind = OnlineSession::UpdateKind;

// Upper limit for a single wait on the server or a scene load. A wait ends as soon as its
// condition holds, so only a failing test takes this long.
constexpr std::chrono::milliseconds Patience{10000};
constexpr const char* Login = DevServer::AccountStore::DevelopmentLogin;
constexpr const char* Password = DevServer::AccountStore::DevelopmentPassword;
constexpr uint8_t ChatHeader = 3;
constexpr const char* Origin = "travel_origin";
constexpr const char* Destination = "travel_destination";
constexpr const char* NoPanel = "travel_no_panel";
constexpr const char* Broken = "travel_broken";
// The last letter lies outside ASCII. The check on the server's side therefore searches for the
// text before it and does not depend on how that letter is encoded.
constexpr const char* TravelLine = "Salut de pe noua hartă";

// What the online panel will be: keeps what it was handed.
class TestAdopter : public Platform::Component, public Network::WorldSessionAdopter {
 public:
  void AdoptWorldSession(std::shared_ptr<OnlineSession> session, const Position& position, std::string name,
                         int32_t level, std::string identity) override {
    // The adopter takes over the shared pointer, so from here on the panel keeps the session
    // alive.
    session_ = std::move(session);
    position_ = position;
    name_ = std::move(name);
    level_ = level;
    identity_ = std::move(identity);
  }

  std::shared_ptr<OnlineSession> session_;
  Position position_{};
  std::string name_;
  int32_t level_ = 0;
  std::string identity_;
};

// The server puts a character on this map when it enters. The index 21 comes back in the success
// line of the log as mapIndex=21.
DevServer::EntryScript EntryOn(const std::string& map) {
  DevServer::EntryScript script = DevServer::EntryScript::Default();
  script.MapIndex = 21;
  script.MapName = map;
  return script;
}

class OnlineWorldTravelTest : public Network::Testing::CatalogFixture {
 protected:
  // Members are built in the order they are declared, not the order written here: address, session
  // clock, world, then the server, which uses all three.
  OnlineWorldTravelTest()
      : address_(DevServer::LoopbackAddress::Claim()),
        world_(DevServer::AccountStore(), EntryOn(Destination)),
        server_(address_.Ip(), world_, DevServer::LocalGamePorts{}, sessionClock_) {
    // Called again in the destructor, so that no test begins with travel state left by another.
    OnlineWorldTravel::ResetForTests();
    // Every map holds the whole server region the characters start in; they differ by name only.
    json maps = json::array();
    // Destination stands first, and a lookup by point alone is expected to return it. The last two
    // names are for refusals: one is a path instead of a scene name, the other is missing from the
    // build list.
    for (const char* scene : {Destination, NoPanel, Broken, "Maps/travel_destination.scene", "travel_unbuilt"}) {
      maps.push_back({{"name", scene}, {"x", 0}, {"y", 0}, {"width", 100000000}, {"height", 100000000}});
    }
    // Written as a built-in resource, so a content set adopted later can replace it, as the loader
    // test below does.
    WriteJsonResource("KelvoxWorlds/catalog", {{"maps", maps}});

    Scenes().RegisterBuilder("plain", [](Platform::Scene&, const json&) {});
    Scenes().RegisterBuilder("panel", [](Platform::Scene& scene, const json&) {
      scene.CreateObject("Online panel").AddComponent<TestAdopter>();
    });
    // The scene is in the build list, so Begin accepts it and the failure comes only while the
    // scene loads.
    Scenes().RegisterBuilder("broken", [](Platform::Scene&, const json&) {
      throw std::runtime_error("the scene's data is damaged");
    });
    // Tests start in Origin, and a refused or failed transfer must leave it active. Scenes are
    // listed by path but compared by bare name: "Maps/travel_destination.scene" becomes active as
    // "travel_destination".
    Scenes().AddBuildScene(std::string(Origin) + ".scene", "plain");
    Scenes().AddBuildScene("Maps/travel_destination.scene", "panel");
    Scenes().AddBuildScene(std::string(NoPanel) + ".scene", "plain");
    Scenes().AddBuildScene(std::string(Broken) + ".scene", "broken");
    Frames(1);
  }
  // Sessions still held by the scenes end before the server and their clock go.
  ~OnlineWorldTravelTest() override {
    // runtime_ is inherited, so without this reset it would be destroyed after this class's own
    // members, and a session held by a scene would outlive the server and clock it uses.
    runtime_.reset();
    OnlineWorldTravel::ResetForTests();
  }

  Platform::SceneManager& Scenes() { return Get<Platform::SceneManager>(); }

  // Logs in, makes a character and enters the world, as the online panel would before it travels.
  void EnterWorld() {
    Network::KelvoTransport::Environment environment;
    environment.clock = &sessionClock_;
    session_ = std::make_unique<OnlineSession>(Login, Platform::SecretBytes::FromText(Password), address_.Ip(), "ro",
                                               19, environment);
    // The server answers the login, the empire choice and the new character with a roster each.
    // Every one is awaited before the next request, otherwise a later wait would be satisfied by
    // an earlier answer.
    Await(SessionKind::Roster);
    session_->ChooseEmpire(1);
    Await(SessionKind::Roster);
    session_->CreateCharacter(0, "Drumetul", 0);
    Await(SessionKind::Roster);
    session_->Select(0);
    // The position from this update is what the tests later pass to Find and Begin, so it must be
    // read before any travel starts.
    entered_ = Await(SessionKind::Entered).Position;
    Await(SessionKind::InitialWorldApplied);
  }

  // Runs frames until the session hands out an update of `kind`.
  SessionUpdate Await(SessionKind kind) {
    SessionUpdate found;
    const bool arrived = runtime_->RunUntil([&] {
      // Updates of other kinds are read and dropped, so waiting for a later kind loses the earlier
      // ones. Reading stops at the first match and leaves whatever follows it in the queue for the
      // next call.
      for (SessionUpdate update; session_->TryRead(update);) {
        if (update.Kind != kind) continue;
        found = update;
        return true;
      }
      return false;
    }, Patience);
    // An EXPECT, because a function that returns a value cannot use ASSERT. After a timeout the
    // caller gets a default update and the test goes on, already marked as failed.
    EXPECT_TRUE(arrived) << "no update of kind " << static_cast<int>(kind) << " came";
    return found;
  }

  std::optional<OnlineWorldTravel::MapEntry> MapNamed(const std::string& scene) const {
    // All catalog maps cover the same area, so the coordinates cannot tell them apart. Swapping
    // only the name in the entered position picks the wanted entry, and a name that is not in the
    // catalog gives no entry.
    return OnlineWorldTravel::Find(entered_.WithMap(entered_.MapIndex, scene, entered_.X, entered_.Y));
  }
  bool Begin(const std::optional<OnlineWorldTravel::MapEntry>& destination) {
    // session_ is handed over by a Begin that succeeds and is null afterwards; a refused Begin
    // leaves it in place. Name, level and identity are fixed values that the arrival test compares
    // on the panel.
    return OnlineWorldTravel::Begin(session_, entered_, "Drumetul", 7, "identitate-7", destination);
  }

  Platform::SceneObject* Carrier() {
    // The carrier may sit among the objects kept across loads or in the active scene. Both are
    // searched, so null means that it is in neither.
    const std::string name(OnlineWorldTravel::CarrierName);
    if (Platform::SceneObject* kept = Scenes().KeptObjects().FindRoot(name)) return kept;
    return Scenes().ActiveScene().FindRoot(name);
  }
  TestAdopter* Panel() { return Scenes().ActiveScene().FindFirst<TestAdopter>(); }
  // A wait of zero only asks whether the session has ended by now, while SessionEnds gives the
  // server up to Patience to notice the end.
  bool InSession() const { return !world_.WaitForSessionEnd(Login, std::chrono::milliseconds(0)); }
  bool SessionEnds() const { return world_.WaitForSessionEnd(Login, Patience); }

  std::vector<Platform::LogLine> TransferLines() const {
    std::vector<Platform::LogLine> lines;
    for (const Platform::LogLine& line : log_.Lines()) {
      // Only the transfer's own lines are kept. Comparing the whole list then proves the level,
      // the text and that nothing was logged twice.
      if (line.text.starts_with("WORLD_TRANSFER")) lines.push_back(line);
    }
    return lines;
  }
  bool RunUntilLoaded(const std::string& scene) {
    return runtime_->RunUntil([&] { return Scenes().ActiveScene().Name() == scene; }, Patience);
  }
  // In the world, then carried to a scene that has no panel, loaded: the carrier waits from here on.
  void ArriveWithoutPanel() {
    EnterWorld();
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_TRUE(Begin(MapNamed(NoPanel)));
    ASSERT_TRUE(RunUntilLoaded(NoPanel));
  }

  DevServer::LoopbackAddress address_;
  // The session's own clock: its network task moves it when it idles, which must not move the runtime's.
  Platform::ManualClock sessionClock_;
  DevServer::GameWorld world_;
  DevServer::LocalGameServer server_;
  Position entered_{};
  // Declared last and so destroyed first: a session that never travelled ends while the server and
  // its clock still exist.
  std::shared_ptr<OnlineSession> session_;
};

TEST_F(OnlineWorldTravelTest, CarriesTheLiveSessionIntoTheNewScenesPanel) {
  EnterWorld();
  const std::optional<OnlineWorldTravel::MapEntry> destination = OnlineWorldTravel::Find(entered_);
  ASSERT_TRUE(destination);
  ASSERT_EQ(destination->name, Destination);

  ASSERT_TRUE(Begin(destination));
  EXPECT_EQ(session_, nullptr);
  Platform::SceneObject* carrier = Carrier();
  ASSERT_NE(carrier, nullptr);
  EXPECT_TRUE(carrier->KeptAcrossLoads());

  // The panel appears with the scene and may exist for some frames before it is given the session,
  // so both conditions are needed.
  ASSERT_TRUE(runtime_->RunUntil([&] { return Panel() != nullptr && Panel()->session_ != nullptr; }, Patience));
  TestAdopter& panel = *Panel();
  EXPECT_EQ(Scenes().ActiveScene().Name(), Destination);
  EXPECT_EQ(panel.position_, entered_);
  EXPECT_EQ(panel.name_, "Drumetul");
  EXPECT_EQ(panel.level_, 7);
  EXPECT_EQ(panel.identity_, "identitate-7");
  EXPECT_EQ(TransferLines(),
            (std::vector<Platform::LogLine>{{Platform::LogLevel::Info,
                                             "WORLD_TRANSFER_OK travel_destination position=" +
                                                 std::to_string(entered_.X) + "," + std::to_string(entered_.Y) +
                                                 " mapIndex=21"}}));
  // The carrier is checked one frame after the hand-over, when its destruction has taken effect.
  Frames(1);
  EXPECT_EQ(Carrier(), nullptr);

  // The session still runs: once the new scene's world is ready it carries chat to the server.
  panel.session_->SetWorldReady();
  panel.session_->Chat(0, TravelLine);
  const bool chatted = server_.Record().WaitUntil([](const std::vector<DevServer::ClientPacket>& packets) {
    for (const DevServer::ClientPacket& packet : packets) {
      const std::string bytes(packet.Bytes.begin(), packet.Bytes.end());
      if (packet.Header() == ChatHeader && bytes.find("Salut de pe noua hart") != std::string::npos) return true;
    }
    return false;
  }, Patience);
  EXPECT_TRUE(chatted);
  EXPECT_TRUE(InSession());
}

TEST_F(OnlineWorldTravelTest, APanelThatComesWithinTheWaitIsAdopted) {
  ASSERT_NO_FATAL_FAILURE(ArriveWithoutPanel());
  // One single frame of 14.5 seconds, just inside the fifteen second wait, so the carrier must
  // still be there.
  Frames(1, 14.5);
  ASSERT_NE(Carrier(), nullptr);

  Scenes().CreateObject("Online panel").AddComponent<TestAdopter>();
  Frames(1);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_NE(Panel()->session_, nullptr);
  EXPECT_EQ(TransferLines().size(), 1u);
  EXPECT_TRUE(InSession());
}

TEST_F(OnlineWorldTravelTest, NoPanelWithinFifteenSecondsOfRealTimeStopsTheSession) {
  ASSERT_NO_FATAL_FAILURE(ArriveWithoutPanel());
  Frames(1, 14.9);
  EXPECT_NE(Carrier(), nullptr);
  EXPECT_EQ(TransferLines(), std::vector<Platform::LogLine>{});
  EXPECT_TRUE(InSession());

  // 14.9 + 0.2 = 15.1 seconds, so this frame is the first to pass the limit. It must log the
  // error, remove the carrier and stop the session.
  Frames(1, 0.2);
  EXPECT_EQ(TransferLines(),
            (std::vector<Platform::LogLine>{{Platform::LogLevel::Error, "WORLD_TRANSFER_FAILED travel_no_panel"}}));
  EXPECT_EQ(Carrier(), nullptr);
  EXPECT_TRUE(SessionEnds());
}

TEST_F(OnlineWorldTravelTest, ACarrierDestroyedOnTheWayStopsTheSession) {
  ASSERT_NO_FATAL_FAILURE(ArriveWithoutPanel());
  // Destroying the carrier from outside is no failed transfer: the session must end, but neither
  // an OK nor a FAILED line is expected.
  Carrier()->Destroy();
  Frames(1);
  EXPECT_EQ(Carrier(), nullptr);
  EXPECT_TRUE(SessionEnds());
  EXPECT_EQ(TransferLines(), std::vector<Platform::LogLine>{});
}

TEST_F(OnlineWorldTravelTest, ASceneWhoseLoadFailsEndsTheTransferAtOnce) {
  EnterWorld();
  ASSERT_TRUE(Begin(MapNamed(Broken)));
  // No time is skipped here, unlike in the timeout test: the failed load itself must end the
  // transfer, with Origin still active.
  ASSERT_TRUE(runtime_->RunUntil([&] { return Carrier() == nullptr; }, Patience));
  EXPECT_EQ(Scenes().ActiveScene().Name(), Origin);
  EXPECT_EQ(TransferLines(),
            (std::vector<Platform::LogLine>{{Platform::LogLevel::Error, "WORLD_TRANSFER_FAILED travel_broken"}}));
  EXPECT_TRUE(SessionEnds());
}

TEST_F(OnlineWorldTravelTest, NewContentFromTheLoaderIsReadAfterItsChange) {
  const Platform::Vec2Int point{5, 5};
  // This lookup reads the built-in catalog first, so the one after AdoptCore would show a stale
  // result if the old maps were kept.
  ASSERT_TRUE(OnlineWorldTravel::Find(point));
  EXPECT_EQ(OnlineWorldTravel::Find(point)->name, Destination);

  AdoptCore([](Platform::PackWriter& w) {
    // The entry has no x or y, yet the point (5, 5) must fall inside its 10 by 10 area.
    w.AddText("KelvoxWorlds/catalog", json{{"maps", {{{"name", "from_core"}, {"width", 10}, {"height", 10}}}}}.dump());
  });
  ASSERT_TRUE(OnlineWorldTravel::Find(point));
  EXPECT_EQ(OnlineWorldTravel::Find(point)->name, "from_core");
}

TEST_F(OnlineWorldTravelTest, BeginRefusesWhatCannotBeLoadedAndCreatesNothing) {
  EnterWorld();
  // Patching on: only the world pack's scenes count, whatever the build holds.
  auto patching = std::make_shared<Kelvox::Testing::TravelTestSource>();
  patching->patching = true;
  // This source lists the map in its catalog but holds no scene for it. Find therefore succeeds
  // and only Begin can refuse.
  patching->texts["KelvoxWorlds/catalog"] =
      json{{"maps", {{{"name", Destination}, {"width", 100000000}, {"height", 100000000}}}}}.dump();

  struct Case {
    const char* name;
    std::optional<OnlineWorldTravel::MapEntry> destination;
  };
  // The entries are looked up here, before the patching source is registered, so they come from
  // the built-in catalog.
  const std::vector<Case> cases = {
      {"no destination", std::nullopt},
      {"a scene the build does not hold", MapNamed("travel_unbuilt")},
      {"a path to a scene the build holds", MapNamed("Maps/travel_destination.scene")},
  };
  for (const Case& refused : cases) {
    SCOPED_TRACE(refused.name);
    EXPECT_FALSE(Begin(refused.destination));
    EXPECT_NE(session_, nullptr);
    EXPECT_EQ(Carrier(), nullptr);
  }
  {
    SCOPED_TRACE("patching on, the world pack without the scene");
    // The registration ends with this block, so the case after it sees the built-in catalog again
    // and lacks nothing but a session.
    const Platform::Subscription front = Network::TravelContentSource::Register(patching);
    const std::optional<OnlineWorldTravel::MapEntry> destination = OnlineWorldTravel::Find(entered_);
    ASSERT_TRUE(destination);
    EXPECT_FALSE(Begin(destination));
    EXPECT_NE(session_, nullptr);
    EXPECT_EQ(Carrier(), nullptr);
  }
  {
    SCOPED_TRACE("no session");
    std::shared_ptr<OnlineSession> none;
    EXPECT_FALSE(OnlineWorldTravel::Begin(none, entered_, "Drumetul", 7, "", MapNamed(Destination)));
    EXPECT_EQ(Carrier(), nullptr);
  }
  // A load started by mistake would need a frame to show, so the scene is checked only after one
  // has run.
  Frames(1);
  EXPECT_EQ(Scenes().ActiveScene().Name(), Origin);
  EXPECT_TRUE(InSession());
}

}  // namespace
}  // namespace Kelvox::World::Testing
