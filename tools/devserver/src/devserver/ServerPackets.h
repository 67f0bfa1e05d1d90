#pragma once
// The packets the local game server sends around the login, the roster and the world entry, laid out as the
// client reads them. Each is a whole packet, header first, still in clear.

#include <array>
#include <cstdint>
#include <optional>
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
  static constexpr uint8_t PlayerActor = 6;
  static constexpr uint8_t CommandChat = 5;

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
};

}  // namespace Kelvox::DevServer
