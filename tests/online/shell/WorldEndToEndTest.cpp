// The world side end to end: the development map's own online panel logs in to the local game server, enters
// the world with its real world side, walks, warps, changes maps and follows what the server says.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "devserver/EntryScript.h"
#include "devserver/ServerPackets.h"
#include "online/shell/WorldEndToEndFixture.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/ByteReader.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/scene/FrameTime.h"
#include "platform/ui/Element.h"

namespace Kelvox::Network::Testing {
namespace {

using DevServer::LocalGameServer;
using DevServer::ServerPackets;

constexpr double Tenth = 0.1;
// With frames of 0.1 s an interval of 0.15 s is first reached on the second frame, so uploads come
// 0.2 s apart at the closest.
constexpr double UploadInterval = 0.15;

class WorldEndToEndTest : public WorldEndToEndFixture {
 protected:
  // A movement together with the frame time at which the world gave it to the session, for
  // measuring the gaps between uploads.
  struct Sample {
    double at = 0;
    OnlineSession::Move move{};
  };

  // Takes the id from the first Entered update, or returns 0 if none has been handled.
  uint32_t OwnVid() const {
    for (const Update& update : handled_) {
      if (update.Kind == Kind::Entered) return update.Position.Vid;
    }
    return 0;
  }
  std::vector<ClientPacket> Moves() const { return server_.Record().Of(DevServer::Service::Game, MoveHeader); }
  // One frame of `dt`; when the world gave the session a movement in it, waits until the server has it too.
  void Step(double dt, const std::vector<Sample>& given, size_t movesBefore) {
    const size_t before = given.size();
    runtime_->Step(dt);
    if (given.size() == before) return;
    // Waiting after each upload keeps two of them from standing in the send queue together, where
    // one could replace the other. The caller's earlier count is subtracted: with 2 moves before
    // and 3 given, the server must hold 5.
    const bool arrived = server_.Record().WaitUntil([&](const std::vector<ClientPacket>& packets) {
      const auto moves = std::ranges::count_if(packets, [](const ClientPacket& p) {
        return p.From == DevServer::Service::Game && p.Header() == MoveHeader;
      });
      return static_cast<size_t>(moves) - movesBefore >= given.size();
    }, Patience);
    ASSERT_TRUE(arrived) << "upload " << given.size() << " did not reach the server";
  }
  Platform::Keyboard& Keys() { return *Get<Platform::InputSystem>().CurrentKeyboard(); }
  double Now() { return Get<Platform::FrameTime>().UnscaledTime(); }
  // Sends the server packet, then a line the panel hands on after it, and steps frames until that line is handled.
  bool Server(const std::vector<uint8_t>& packet, const std::string& after) {
    // Only updates handled from here on are searched, so an equal text from earlier cannot end the
    // wait. Since the chat line is sent second, handling it means the packet before it has been
    // handled too.
    const size_t seen = handled_.size();
    if (!server_.SendTo(Login, packet)) return false;
    if (!server_.SendTo(Login, ServerPackets::Chat(ServerPackets::TalkChat, 4001, after))) return false;
    return Until([&] {
      for (size_t i = seen; i < handled_.size(); ++i) {
        if (handled_[i].Kind == Kind::World && handled_[i].Event.Text == after) return true;
      }
      return false;
    });
  }

  Platform::Subscription uploads_;
};

TEST_F(WorldEndToEndTest, EntryDropsEarlierLinesAndWalkingUploadsAtMostEveryFifteenHundredthsThenRests) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  RecordPanels("queued by a panel");
  // Two lines are queued too early on purpose: this one right after the slot is chosen, the other
  // when the chat panel is made.
  ASSERT_NO_FATAL_FAILURE(EnterWorld([&] { Panel()->Session()->Chat(0, "queued after select"); }));
  // Shows that the chat panel really was made, and so that its line was queued. Otherwise its
  // absence below would prove nothing.
  ASSERT_EQ(recording_.Lines("Chat.Create").size(), 1u);

  // Nothing queued before the world was ready goes out: the first packet after entry is the marker.
  ASSERT_TRUE(Say("marker after entry"));
  const std::vector<ClientPacket> game = Game();
  // Searches from the back for the last enter-game packet. The base of a reverse iterator points
  // one past its element, so next starts at the packet that follows. Pongs are skipped, as they
  // answer the server and can fall in between.
  const auto entered = std::ranges::find(game.rbegin(), game.rend(), EnterGameHeader, &ClientPacket::Header);
  ASSERT_NE(entered, game.rend());
  auto next = entered.base();
  while (next != game.end() && next->Header() == PongHeader) ++next;
  ASSERT_NE(next, game.end());
  EXPECT_TRUE(IsChat(*next, "marker after entry")) << "header " << int(next->Header());
  for (const char* queued : {"queued after select", "queued by a panel"}) {
    EXPECT_TRUE(std::ranges::none_of(game, [&](const ClientPacket& p) { return IsChat(p, queued); })) << queued;
  }

  const Platform::Vec2Int start = ServerPoint();
  // Counted before the key goes down, so moves recorded during entry are left out of the
  // comparison with given.
  const size_t movesBefore = Moves().size();
  std::vector<Sample> given;
  uploads_ = Panel()->Session()->PositionGiven.Connect(
      [&](const OnlineSession::Move& move) { given.push_back({Now(), move}); });
  Keys().Press(Platform::Key::W);
  for (int frame = 0; frame < 30; ++frame) ASSERT_NO_FATAL_FAILURE(Step(Tenth, given, movesBefore));
  Keys().Release(Platform::Key::W);
  // The resting sample may have to wait for the upload interval. Two frames make 0.2 s, which
  // covers it, and the loop stops early once that sample is given.
  for (int frame = 0; frame < 2 && (given.empty() || given.back().move.Moving); ++frame) {
    ASSERT_NO_FATAL_FAILURE(Step(Tenth, given, movesBefore));
  }
  ASSERT_GE(given.size(), 3u);
  // Thirty frames with an upload on every other one give 15, and the resting sample makes 16.
  EXPECT_LE(given.size(), 16u) << "3 s of walking at dt 0.1 uploads every other frame";
  for (size_t i = 1; i < given.size(); ++i) {
    // The small tolerance absorbs the rounding that builds up when frame times of 0.1 are added.
    EXPECT_GE(given[i].at - given[i - 1].at, UploadInterval - 1e-9) << "upload " << i;
  }
  EXPECT_TRUE(std::all_of(given.begin(), given.end() - 1, [](const Sample& s) { return s.move.Moving; }));
  ASSERT_FALSE(given.back().move.Moving) << "the last upload is the resting sample";
  const Platform::Vec2Int rest = ServerPoint();
  EXPECT_NE(rest, start) << "W walked the player";
  // The last upload must carry the place where the player really stopped, or the server would keep
  // a point from along the way.
  EXPECT_EQ((Platform::Vec2Int{given.back().move.X, given.back().move.Y}), rest);

  // Standing sends nothing; what the server has is exactly what the world gave, in order.
  const double stood = Now();
  for (int frame = 0; frame < 20; ++frame) ASSERT_NO_FATAL_FAILURE(Step(Tenth, given, movesBefore));
  EXPECT_GE(Now() - stood, 2.0 - 1e-9);
  // Once the server has this line, a move sent before it would be on record as well, so the count
  // below is final.
  ASSERT_TRUE(Say("marker after standing"));
  const std::vector<ClientPacket> moves = Moves();
  ASSERT_EQ(moves.size() - movesBefore, given.size()) << "no upload while standing, none coalesced away";
  for (size_t i = 0; i < given.size(); ++i) {
    // The packet holds the moving flag in byte 1 and the coordinates as 32-bit integers at offsets
    // 4 and 8. Index i is shifted by the moves made before the walk.
    const Platform::ByteReader packet(moves[movesBefore + i].Bytes);
    EXPECT_EQ(packet.U8(1), given[i].move.Moving ? 1 : 0) << i;
    EXPECT_EQ(packet.I32(4), given[i].move.X) << i;
    EXPECT_EQ(packet.I32(8), given[i].move.Y) << i;
  }
}

TEST_F(WorldEndToEndTest, WarpLeavesTheWorldAndEntersAgainFromTheSecondPortInTheSameScene) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  RecordPanels("queued by a panel");
  ASSERT_NO_FATAL_FAILURE(EnterWorld());
  OnlinePanel* panel = Panel();
  const size_t actorsMade = recording_.Lines("Actors.Create").size();
  const std::shared_ptr<OnlineSession> session = panel->Session();
  const std::string scene = Scenes().ActiveScene().Name();
  const size_t authentications = server_.Record().Of(DevServer::Service::Auth).size();
  std::optional<std::pair<std::string, bool>> atWarp;
  // Status and world state are captured while the warp update is being handled, because later
  // frames go on to load the map and would change both.
  const Platform::Subscription warpHook = panel->UpdateHandled.Connect([&](const Update& update) {
    if (update.Kind == Kind::World && update.Event.Kind == WorldKind::Warp) atWarp.emplace(Status(), InWorld());
  });

  session->Chat(0, "/warp");
  ASSERT_TRUE(Until([&] { return atWarp.has_value(); }));
  EXPECT_EQ(atWarp->first, "Se încarcă harta…");
  EXPECT_FALSE(atWarp->second) << "out of world while the map loads";
  // Only updates handled after this call count, so the one from the first entry cannot satisfy it.
  ASSERT_TRUE(UntilHandled(Kind::InitialWorldApplied));
  ASSERT_TRUE(Until([&] { return InWorld(); }));

  EXPECT_EQ(Scenes().ActiveScene().Name(), scene);
  EXPECT_EQ(Panel(), panel);
  EXPECT_EQ(actorsMade, 1u);
  // One set was made on the first entry and a second after the warp. With a single disposal,
  // exactly one set is left alive.
  EXPECT_EQ(recording_.Lines("Actors.Create").size(), 2u) << "fresh panels";
  EXPECT_EQ(Journaled("Actors.Dispose"), 1u) << "the first entry's panels are gone";
  EXPECT_NE(recording_.actors, nullptr);
  EXPECT_EQ(panel->Session(), session) << "the same session carries on";
  EXPECT_FALSE(Handled(Kind::Failed));
  EXPECT_EQ(server_.Record().Of(DevServer::Service::Auth).size(), authentications) << "no second authentication";
  const std::optional<ClientPacket> line = Say("after the warp");
  ASSERT_TRUE(line);
  // The port shows that the line travelled over the new connection, although the session object is
  // the same.
  EXPECT_EQ(line->Port, LocalGameServer::WarpPort);
}

TEST_F(WorldEndToEndTest, AWarpOntoAnotherMapCarriesTheSessionToThatScenesPanel) {
  DevServer::EntryScript second = DevServer::EntryScript::Default();
  second.MapIndex = 2;
  second.MapName = SecondMap;
  second.Place = DevServer::EntryScript::Point{57600, 6400};
  // Only the entry behind the warp port is replaced, so the login still leads to the first map and
  // the warp to the second.
  world_.SetEntry(LocalGameServer::WarpPort, second);
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(EnterWorld());
  // Remembers the length of the log, so that only lines written after this point can match.
  const size_t logged = log_.Lines().size();

  Panel()->Session()->Chat(0, "/warp");
  // The update hook belongs to the first scene's panel, so this waits on the active scene and its
  // panel, which are looked up again each time.
  ASSERT_TRUE(Until([&] { return Scenes().ActiveScene().Name() == SecondMap && InWorld(); }));
  const auto lines = log_.Lines();
  EXPECT_TRUE(std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(logged), lines.end(), [](const auto& line) {
    return line.text.starts_with("WORLD_TRANSFER_OK kelvox_map_b1");
  }));
  OnlinePanel& panel = *Panel();
  // Moves the update hook and the UI driver over to the new scene's panel.
  Watch(panel);
  EXPECT_FALSE(panel.IsOpen()) << "the new scene's login panel is closed";
  EXPECT_EQ(ServerPoint(), (Platform::Vec2Int{57600, 6400}));
  const std::optional<ClientPacket> line = Say("on the second map");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->Port, LocalGameServer::WarpPort);
}

TEST_F(WorldEndToEndTest, TheServersMusicCommandAndOwnSyncReachTheWorld) {
  // The catalog is written before the boot, so that it is there when the content is loaded.
  AddFieldMusic();
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(EnterWorld());
  const auto townPlays = [&] {
    const auto journal = Get<Platform::AudioSystem>().Journal();
    return std::ranges::count_if(journal, [](const Platform::AudioEvent& event) {
      return event.kind == Platform::AudioEvent::Kind::Play && event.clip == "Audio/town";
    });
  };
  ASSERT_EQ(townPlays(), 0);
  // The command names the catalog key "town.mp3", which leads to the clip "Audio/town" that
  // townPlays counts.
  ASSERT_TRUE(Server(ServerPackets::Chat(ServerPackets::CommandChat, 0, "PlayMusic 1 town.mp3"), "after music"));
  EXPECT_EQ(townPlays(), 1) << "the field music changed";


  const Platform::Vec2Int start = ServerPoint();
  const uint32_t vid = OwnVid();
  ASSERT_NE(vid, 0u);
  ASSERT_TRUE(Server(ServerPackets::ActorSync({{vid, start.x + 10, start.y}}), "after 10"));
  EXPECT_EQ(ServerPoint(), start) << "10 units is within the correction's slack";
  // The offset is again taken from start, as the first sync did not move the player. Beyond the
  // slack the whole 11 units are applied, not just the one in excess.
  ASSERT_TRUE(Server(ServerPackets::ActorSync({{vid, start.x + 11, start.y}}), "after 11"));
  EXPECT_EQ(ServerPoint(), (Platform::Vec2Int{start.x + 11, start.y})) << "11 units moves the player";
}

TEST_F(WorldEndToEndTest, TheServersAffectsComeAndGoOnTheBuffBar) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(EnterWorld());
  Platform::Element& document = *Panel()->Document();
  // The bar starts without this icon, so finding it later is the work of the packet.
  ASSERT_EQ(document.Find<Platform::Element>("buff-300"), nullptr);

  ASSERT_TRUE(Server(ServerPackets::AffectAdd({.Type = 300, .Point = 0, .Value = -5, .Duration = 45}), "poisoned"));
  // This affect has a point, and its icon is named after type and point together: "buff-510-95".
  // The first one has point 0 and is found as "buff-300".
  ASSERT_TRUE(Server(ServerPackets::AffectAdd({.Type = 510, .Point = 95, .Value = 12, .Duration = 0}), "bonus"));
  const Platform::Element* poison = document.Find<Platform::Element>("buff-300");
  ASSERT_NE(poison, nullptr) << "the catalogued debuff has its icon";
  EXPECT_TRUE(poison->HasClass("buff-debuff"));
  EXPECT_NE(document.Find<Platform::Element>("buff-510-95"), nullptr);

  ASSERT_TRUE(Server(ServerPackets::AffectRemove(300, 0), "cured"));
  EXPECT_EQ(document.Find<Platform::Element>("buff-300"), nullptr) << "a removed affect leaves the bar";
  // Removal goes by the affect named in the packet, so the other icon must stay.
  EXPECT_NE(document.Find<Platform::Element>("buff-510-95"), nullptr);
}

}  // namespace
}  // namespace Kelvox::Network::Testing
