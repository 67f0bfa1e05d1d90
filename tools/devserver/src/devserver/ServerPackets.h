#pragma once
// The packets the local game server sends around the login, the roster and the world entry, laid out as the
// client reads them. Each is a whole packet, header first, still in clear.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/EntryScript.h"
#include "devserver/RosterCharacter.h"

namespace Kelvox::DevServer {

struct ServerPackets {
  static constexpr uint8_t ActorAddHeader = 1;
  static constexpr uint8_t ActorRemoveHeader = 2;
  static constexpr uint8_t ActorMoveHeader = 3;
  static constexpr uint8_t ActorSyncHeader = 5;
  static constexpr uint8_t ActorDeadHeader = 14;
  static constexpr uint8_t ActorAppearanceHeader = 19;
  static constexpr uint8_t ActorWalkHeader = 111;
  // Where a move packet carries the server's clock, counted from its header.
  static constexpr size_t MoveServerTimeOffset = 16;
  static constexpr uint8_t ChatHeader = 4;
  static constexpr uint8_t FailureHeader = 7;
  static constexpr uint8_t CreatedHeader = 8;
  static constexpr uint8_t CreateRefusedHeader = 9;
  static constexpr uint8_t DeletedHeader = 10;
  static constexpr uint8_t DeleteRefusedHeader = 11;
  static constexpr uint8_t RosterHeader = 32;
  static constexpr uint8_t EmpireHeader = 90;
  static constexpr uint8_t SkillGroupHeader = 112;
  static constexpr uint8_t AffectAddHeader = 126;
  static constexpr uint8_t AffectRemoveHeader = 127;
  static constexpr uint8_t AuthSuccessHeader = 150;
  static constexpr uint8_t PhaseHeader = 253;
  static constexpr size_t Slots = 5;
  // The width of a failure's status field; a shorter status is NUL-padded.
  static constexpr size_t StatusBytes = 9;
  static constexpr size_t RowBytes = 63;
  static constexpr uint8_t PointsHeader = 16;
  static constexpr uint8_t WarpHeader = 65;
  static constexpr uint8_t PlayerNameHeader = 136;
  static constexpr uint8_t MonsterActor = 0;
  static constexpr uint8_t NpcActor = 1;
  static constexpr uint8_t PlayerActor = 6;
  static constexpr uint8_t TalkChat = 0;
  static constexpr uint8_t CommandChat = 5;
  static constexpr size_t PointCount = 255;

  // Any actor entering the view: a player, an NPC or a monster.
  struct Actor {
    uint32_t Vid = 0;
    uint8_t Type = PlayerActor;
    uint16_t Race = 0;
    int32_t X = 0;
    int32_t Y = 0;
    float Angle = 0;
    uint8_t StateFlags = 0;  // bit 0: already dead
    uint64_t AffectFlags = 0;
  };
  // A move of an actor: kind 0 walks or runs there, 1 as well, 2 and 3 are attacks on the spot.
  struct Move {
    uint32_t Vid = 0;
    uint8_t Kind = 0;
    uint8_t Rotation = 0;  // in 5-degree steps
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Duration = 0;  // milliseconds; 0 lets the client choose from the distance
    uint32_t ServerTime = 0;
  };
  // One actor put at a point at once.
  struct SyncPoint {
    uint32_t Vid = 0;
    int32_t X = 0;
    int32_t Y = 0;
  };
  // How a player is dressed and stands towards others.
  struct Dress {
    uint32_t Vid = 0;
    uint16_t Armor = 0;
    uint16_t Weapon = 0;
    uint16_t Head = 0;
    uint16_t Hair = 0;
    uint8_t StateFlags = 0;
    uint64_t AffectFlags = 0;
    uint32_t Guild = 0;
    int16_t Alignment = 0;
    uint8_t PkMode = 0;
    int32_t Mount = 0;
  };
  // How a player looks on its name plate.
  struct PlayerPlate {
    uint32_t Vid = 0;
    std::string Name{};
    uint8_t Empire = 0;
    int32_t Level = 0;
  };

  using Roster = std::array<std::optional<RosterCharacter>, Slots>;

  static std::vector<uint8_t> Phase(uint8_t phase);
  // 7 and a status text in a 9-byte NUL-padded field.
  static std::vector<uint8_t> Failure(std::string_view status);
  static std::vector<uint8_t> AuthSuccess(uint32_t loginKey);
  static std::vector<uint8_t> Empire(uint8_t empire);
  // 32 and 408 bytes: a 63-byte row per slot (all zero when empty), then 93 bytes the client does not read.
  static std::vector<uint8_t> RosterPacket(const Roster& roster);
  static std::vector<uint8_t> Created(uint8_t slot, const RosterCharacter& character);
  static std::vector<uint8_t> One(uint8_t header, uint8_t value);
  static std::vector<uint8_t> Chat(uint8_t type, uint32_t sender, std::string_view text);
  static std::vector<uint8_t> MainCharacter(const EntryScript& script, const RosterCharacter& character);
  static std::vector<uint8_t> ActorAdd(const RosterCharacter& character);
  static std::vector<uint8_t> ActorAdd(const Actor& actor);
  static std::vector<uint8_t> PlayerName(const PlayerPlate& plate);
  static std::vector<uint8_t> ActorMove(const Move& move);
  // 3 with its server time replaced: the clock at the moment the packet leaves.
  static void StampServerTime(std::vector<uint8_t>& move, uint32_t serverTime);
  // 5 and its length, then 12 bytes per point.
  static std::vector<uint8_t> ActorSync(const std::vector<SyncPoint>& points);
  static std::vector<uint8_t> ActorDead(uint32_t vid);
  static std::vector<uint8_t> ActorRemove(uint32_t vid);
  static std::vector<uint8_t> ActorWalk(uint32_t vid, bool walking);
  static std::vector<uint8_t> ActorAppearance(const Dress& dress);
  // 16 and all the character's points, point n as the n-th int64.
  static std::vector<uint8_t> Points(const std::array<int64_t, PointCount>& points);
  // 65: where the player reappears and the game port that serves it (0: this one).
  static std::vector<uint8_t> Warp(int32_t x, int32_t y, uint16_t port);

  // An affect on the player who receives it: the point it changes, by how much, and for how many seconds (0 or
  // less: until removed).
  struct Affect {
    int32_t Type = 0;
    uint8_t Point = 0;
    int32_t Value = 0;
    int32_t Flag = 0;
    int32_t Duration = 0;
  };
  // 126 and 20 bytes: type, point, value, flag, duration, then 4 bytes the client does not read.
  static std::vector<uint8_t> AffectAdd(const Affect& affect);
  // 127: the type and the point whose application ends.
  static std::vector<uint8_t> AffectRemove(int32_t type, uint8_t point);
};

}  // namespace Kelvox::DevServer
