/*
 * Builds the stock entry script and applies a script's place to a character. Default encodes its
 * packets up front, and GameSession later sends the lists in order around the main character, the
 * main actor and the playing phase.
 */
#include "devserver/EntryScript.h"

#include <array>

#include "devserver/ServerPackets.h"

namespace Kelvox::DevServer {

namespace {

constexpr uint8_t InfoChat = 1;

constexpr uint32_t GreeterVid = 4001;
constexpr uint32_t ShopkeeperVid = 4002;
constexpr uint16_t ShopkeeperRace = 9001;
constexpr uint8_t GreeterEmpire = 1;
constexpr int32_t GreeterLevel = 12;

// A fresh level-1 character: the points a client shows first.
std::array<int64_t, ServerPackets::PointCount> StartingPoints() {
  std::array<int64_t, ServerPackets::PointCount> points{};
  points[1] = 1;      // level
  points[4] = 300;    // experience to the next level
  points[5] = 100;    // health
  points[6] = 100;    // most health
  points[7] = 50;     // mana
  points[8] = 50;     // most mana
  points[11] = 500;   // gold
  points[21] = 100;   // casting speed
  return points;
}

}  // namespace

RosterCharacter EntryScript::Entering(RosterCharacter character) const {
  // The character is a copy, so moving it leaves the caller's as it was. Default sets no place, so
  // its characters enter where the roster has them.
  if (Place) {
    character.X = Place->X;
    character.Y = Place->Y;
  }
  return character;
}

EntryScript EntryScript::Default() {
  EntryScript script;
  script.BeforeMain.push_back(ServerPackets::Chat(InfoChat, 0, "Welcome to the Kelvox development server."));
  // The packet is encoded here with group 0; changing SkillGroup on the returned script does not
  // alter it.
  script.BeforePlaying.push_back(ServerPackets::One(ServerPackets::SkillGroupHeader, script.SkillGroup));
  // The greeter's actor comes before the name and chat line that refer to its vid.
  script.AfterMainActor = {
      ServerPackets::ActorAdd({.Vid = GreeterVid, .Type = ServerPackets::PlayerActor, .Race = 2, .X = 12900, .Y = 25650}),
      ServerPackets::PlayerName({.Vid = GreeterVid, .Name = "Ionel", .Empire = GreeterEmpire, .Level = GreeterLevel}),
      ServerPackets::ActorAdd(
          {.Vid = ShopkeeperVid, .Type = ServerPackets::NpcActor, .Race = ShopkeeperRace, .X = 12700, .Y = 25500}),
      ServerPackets::Chat(ServerPackets::TalkChat, GreeterVid, "Bine ai venit!"),
      ServerPackets::Points(StartingPoints()),
  };
  script.MapIndex = 1;
  script.MapName = "kelvox_map_a1";
  return script;
}

}  // namespace Kelvox::DevServer
