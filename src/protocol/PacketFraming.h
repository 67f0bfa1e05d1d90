#pragma once
// How the client cuts each incoming game packet from the stream: one rule per header byte, built from the table
// of body sizes and the few headers with their own framing. The one place a packet's size is written.

#include <array>
#include <cstdint>

namespace Kelvox::Network {

enum class FrameKind : uint8_t {
  Unsupported,
  Fixed,      // a body of `Size` bytes
  Length16,   // a uint16 length counting the whole packet
  Guild,      // a uint16 length, then a sub-header; one sub-header declares a byte more than it sends
  Quest,      // a uint16 length, 5 fixed bytes, then parts chosen by the fifth byte's bits
  Switchbot,  // an int32 length counting the whole packet
  Ping,       // answered by the reader, empty body
  Handshake,  // answered by the reader, empty body
};

struct FrameRule {
  FrameKind Kind = FrameKind::Unsupported;
  uint16_t Size = 0;
};

struct PacketFraming {
  static constexpr uint8_t GuildHeader = 75;
  static constexpr uint8_t QuestHeader = 81;
  static constexpr uint8_t SwitchbotHeader = 171;
  static constexpr int32_t SwitchbotMinLength = 7;
  static constexpr int32_t SwitchbotMaxLength = 32768;
  static constexpr uint8_t GuildShortSubHeader = 12;
  static constexpr uint16_t GuildShortDeclared = 22;
  static constexpr uint16_t QuestFixedBytes = 5;

  static const FrameRule& Rule(uint8_t header) { return Rules()[header]; }
  static const std::array<FrameRule, 256>& Rules();
  // Bytes that follow the quest packet's fixed part, from its flag byte.
  static uint16_t QuestVariableBytes(uint8_t flags);
};

}  // namespace Kelvox::Network
