/*
 * Builds the table that gives each of the 256 possible header bytes its framing rule, and sums the
 * optional parts of a quest packet. BuildRules merges the size rows, the length-prefixed list and
 * the special headers once, and Rules hands out that one table. Any uint8_t is a valid index into
 * it.
 */
#include "protocol/PacketFraming.h"

#include <initializer_list>

#include "protocol/KelvoTransport.h"

namespace Kelvox::Network {

namespace {

struct SizeRow {
  uint16_t size;
  std::initializer_list<uint8_t> headers;
};

// Fixed body sizes, in bytes after the header byte.
const std::initializer_list<SizeRow> FixedSizes{
    {0, {0, 11, 82, 87, 252}},
    {1, {9, 10, 29, 83, 86, 88, 90, 112, 121, 122, 129, 132, 253}},
    {2, {30}},
    {3, {28}},
    {4, {2, 13, 14, 27, 77, 80, 106, 118, 124, 209}},
    {5, {111, 114, 127}},
    {6, {18, 89, 254}},
    {8, {62, 91, 92}},
    {9, {7, 41, 70, 134, 135}},
    {12, {123}},
    {13, {58, 63}},
    {14, {65}},
    {15, {22}},
    {16, {69, 71}},
    {20, {26, 79}},
    {21, {126}},
    {23, {3}},
    {24, {17}},
    {26, {131}},
    {29, {31, 78}},
    {34, {1, 19, 24}},
    {37, {25, 39}},
    {41, {20}},
    {42, {125}},
    {45, {113}},
    {50, {21, 42, 85, 128}},
    {53, {136}},
    {58, {95}},
    {59, {119}},
    {64, {8}},
    {70, {137}},
    {73, {46}},
    {74, {138}},
    {408, {32}},
    {1530, {76}},
    {2040, {16}},
};

// Headers followed by a uint16 length that counts the whole packet.
constexpr std::initializer_list<uint8_t> LengthPrefixed{4, 5, 34, 38, 40, 45, 74, 110, 115, 130, 152, 153, 219};

// Bytes each set bit of the quest flag byte adds, from bit 0 up.
constexpr std::array<uint16_t, 8> QuestPartBytes{1, 31, 17, 4, 17, 4, 25, 0};

// Headers named nowhere stay Unsupported. Later assignments replace earlier ones, so the special
// framings win over both lists. Header 13, for example, becomes Fixed with size 4.
std::array<FrameRule, 256> BuildRules() {
  std::array<FrameRule, 256> rules{};
  for (const SizeRow& row : FixedSizes) {
    for (const uint8_t header : row.headers) rules[header] = {FrameKind::Fixed, row.size};
  }
  for (const uint8_t header : LengthPrefixed) rules[header] = {FrameKind::Length16, 0};
  rules[PacketFraming::GuildHeader] = {FrameKind::Guild, 0};
  rules[PacketFraming::QuestHeader] = {FrameKind::Quest, 0};
  rules[PacketFraming::SwitchbotHeader] = {FrameKind::Switchbot, 0};
  rules[KelvoTransport::Ping] = {FrameKind::Ping, 0};
  rules[KelvoTransport::Handshake] = {FrameKind::Handshake, 0};
  return rules;
}

}  // namespace

// Built on the first call and constant afterwards, so returned references stay valid until static
// objects are destroyed at exit.
const std::array<FrameRule, 256>& PacketFraming::Rules() {
  static const std::array<FrameRule, 256> rules = BuildRules();
  return rules;
}

// Flags 0x07 give 1 + 31 + 17 = 49 bytes and 0xFF gives 99. Bit 7 adds nothing, so 0x80 alone
// gives 0.
uint16_t PacketFraming::QuestVariableBytes(uint8_t flags) {
  uint16_t total = 0;
  for (size_t bit = 0; bit < QuestPartBytes.size(); ++bit) {
    if ((flags >> bit) & 1U) total = static_cast<uint16_t>(total + QuestPartBytes[bit]);
  }
  return total;
}

}  // namespace Kelvox::Network
