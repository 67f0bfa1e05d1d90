/*
 * Supplies the default script of actor steps and the lookup of a step by its name. Default builds
 * each step's packets once, with fixed ids and positions, so playing a step again sends the same
 * actor data.
 */
#include "devserver/ActorScript.h"

#include "devserver/ServerPackets.h"

namespace Kelvox::DevServer {

namespace {

constexpr uint32_t MonsterVid = 5001;
constexpr uint16_t MonsterRace = 101;
constexpr uint32_t GreeterVid = 4001;
constexpr int32_t MonsterX = 13100;
constexpr int32_t MonsterY = 25700;
constexpr int32_t Stride = 350;  // 3.5 units: one second of running

}  // namespace

// The pointer refers into Steps and becomes invalid when that vector is changed or destroyed.
const ActorScript::Step* ActorScript::Find(std::string_view name) const {
  for (const Step& step : Steps) {
    if (step.Name == name) return &step;
  }
  return nullptr;
}

ActorScript ActorScript::Default() {
  using P = ServerPackets;
  ActorScript script;
  // "run" moves the monster from x 13100 to 13450 and "walk" brings it back, so "attack" at 13100
  // fits the place where "walk" ends.
  script.Steps = {
      {"spawn", {P::ActorAdd({.Vid = MonsterVid, .Type = P::MonsterActor, .Race = MonsterRace, .X = MonsterX, .Y = MonsterY})}},
      {"run", {P::ActorMove({.Vid = MonsterVid, .Kind = 0, .Rotation = 18, .X = MonsterX + Stride, .Y = MonsterY})}},
      {"walk",
       {P::ActorWalk(MonsterVid, true),
        P::ActorMove({.Vid = MonsterVid, .Kind = 0, .Rotation = 54, .X = MonsterX, .Y = MonsterY})}},
      {"attack", {P::ActorMove({.Vid = MonsterVid, .Kind = 2, .Rotation = 0, .X = MonsterX, .Y = MonsterY})}},
      {"kill", {P::ActorDead(MonsterVid)}},
      {"remove", {P::ActorRemove(MonsterVid)}},
      {"dress", {P::ActorAppearance({.Vid = GreeterVid, .Armor = 11209, .Weapon = 19, .Hair = 1})}},
  };
  return script;
}

}  // namespace Kelvox::DevServer
