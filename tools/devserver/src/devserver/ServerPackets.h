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
  static constexpr uint8_t ChatHeader = 4;
  static constexpr uint8_t FailureHeader = 7;
  static constexpr uint8_t CreatedHeader = 8;
  static constexpr uint8_t CreateRefusedHeader = 9;
  static constexpr uint8_t DeletedHeader = 10;
  static constexpr uint8_t DeleteRefusedHeader = 11;
  static constexpr uint8_t RosterHeader = 32;
  static constexpr uint8_t EmpireHeader = 90;
  static constexpr uint8_t SkillGroupHeader = 112;
  static constexpr uint8_t AuthSuccessHeader = 150;
  static constexpr uint8_t PhaseHeader = 253;
  static constexpr size_t Slots = 5;
  static constexpr size_t RowBytes = 63;
  static constexpr uint8_t PointsHeader = 16;
  static constexpr uint8_t WarpHeader = 65;
  static constexpr uint8_t PlayerNameHeader = 136;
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
  // 16 and all the character's points, point n as the n-th int64.
  static std::vector<uint8_t> Points(const std::array<int64_t, PointCount>& points);
  // 65: where the player reappears and the game port that serves it (0: this one).
  static std::vector<uint8_t> Warp(int32_t x, int32_t y, uint16_t port);
};

}  // namespace Kelvox::DevServer
