#include "devserver/ClientReader.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <stdexcept>

#include "platform/core/ByteReader.h"

namespace Kelvox::DevServer {

namespace {

// How the body of a client packet is delimited after its header byte.
enum class Framing : uint8_t {
  Fixed,       // `body` bytes
  Length16,    // a uint16 that counts the whole packet
  Length32,    // an int32 that counts the whole packet
  Guild,       // by the action byte
  Messenger,   // by the action byte
  PlayerShop,  // by the row count after the sign
};

struct ClientPacketRule {
  uint8_t header = 0;
  Framing framing = Framing::Fixed;
  size_t body = 0;
};

// Everything a client sends to these ports.
constexpr auto ClientPackets = std::to_array<ClientPacketRule>({
    {2, Framing::Fixed, 7},      // attack or skill hit
    {3, Framing::Length16, 0},   // chat line or command
    {4, Framing::Fixed, 33},     // create a character
    {5, Framing::Fixed, 9},      // delete a character
    {6, Framing::Fixed, 1},      // select a character
    {7, Framing::Fixed, 15},     // position
    {10, Framing::Fixed, 0},     // enter the game
    {11, Framing::Fixed, 3},     // use an item
    {13, Framing::Fixed, 7},     // move an item
    {15, Framing::Fixed, 4},     // pick up a ground item
    {16, Framing::Fixed, 3},     // bind a quick skill
    {17, Framing::Fixed, 1},     // clear a quick skill
    {19, Framing::Length16, 0},  // whisper
    {20, Framing::Fixed, 8},     // drop an item
    {26, Framing::Fixed, 4},     // talk to an actor
    {27, Framing::Fixed, 13},    // exchange
    {29, Framing::Fixed, 1},     // quest answer
    {30, Framing::Fixed, 65},    // quest input
    {31, Framing::Fixed, 5},     // quest confirmation
    {50, Framing::Fixed, 7},     // NPC shop
    {51, Framing::Fixed, 12},    // skill shot
    {52, Framing::Fixed, 8},     // skill cast
    {53, Framing::Fixed, 12},    // extra target of a shot
    {54, Framing::Fixed, 1},     // the shot's skill
    {55, Framing::PlayerShop, 0},
    {59, Framing::Fixed, 4},     // possible drops of a monster
    {60, Framing::Fixed, 6},     // use an item on an item
    {61, Framing::Fixed, 4},     // choose a target
    {66, Framing::Fixed, 4},     // quest button
    {67, Framing::Messenger, 0},
    {69, Framing::Fixed, 4},     // withdraw from the item-mall depot
    {70, Framing::Fixed, 4},     // deposit into the storage
    {71, Framing::Fixed, 4},     // withdraw from the storage
    {72, Framing::Fixed, 4},     // party invitation
    {73, Framing::Fixed, 5},     // party answer
    {74, Framing::Fixed, 4},     // party removal
    {75, Framing::Fixed, 6},     // party role
    {76, Framing::Fixed, 5},     // party heal
    {77, Framing::Fixed, 7},     // storage move
    {78, Framing::Fixed, 1},     // party experience sharing
    {80, Framing::Guild, 0},
    {82, Framing::Fixed, 1},     // fishing
    {83, Framing::Fixed, 8},     // give an item
    {90, Framing::Fixed, 1},     // choose the empire
    {96, Framing::Fixed, 2},     // refine answer
    {109, Framing::Fixed, 51},   // game login
    {111, Framing::Fixed, 64},   // authentication
    {114, Framing::Fixed, 4},    // quest item
    {171, Framing::Length32, 0},  // switchbot
    {205, Framing::Fixed, 46},   // alchemy
    {215, Framing::Fixed, 2},    // chest contents
    {241, Framing::Fixed, 66},   // client version
    {252, Framing::Fixed, 12},   // handshake reply
    {254, Framing::Fixed, 0},    // pong
});

// Bytes after a guild packet's action byte, by action; action 5 (the notice) carries its own length.
struct GuildForm {
  uint8_t action = 0;
  size_t rest = 0;
};
constexpr auto GuildForms = std::to_array<GuildForm>(
    {{0, 4}, {1, 4}, {2, 10}, {3, 2}, {4, 4}, {6, 4}, {7, 0}, {8, 5}, {9, 8}, {10, 5}, {11, 5}, {12, 4}});
constexpr uint8_t GuildNotice = 5;

constexpr uint8_t MessengerAddById = 0;
constexpr size_t MessengerIdBytes = 4;
constexpr size_t MessengerNameBytes = 24;

constexpr size_t ShopSignField = 33;
constexpr size_t ShopRowBytes = 21;
constexpr size_t ShopRowLimit = 40;

// A chat line is the shortest packet with a uint16 length: header, length, type, one byte of text, NUL.
constexpr size_t Length16Minimum = 6;
// A switchbot stop, and a start with ten three-byte rules.
constexpr int32_t SwitchbotStop = 7;
constexpr int32_t SwitchbotStart = 37;

}  // namespace

ClientReader::ClientReader(DevConnection& connection, PacketRecord& record, Origin origin,
                           const std::atomic<bool>& stopping)
    : connection_(connection), record_(record), origin_(origin), stopping_(stopping) {
  if (origin_.clock == nullptr) origin_.clock = &Platform::MonotonicClock::System();
}

std::optional<std::vector<uint8_t>> ClientReader::Next() {
  while (!connection_.Readable(StopSlice)) {
    if (Ending()) return std::nullopt;
  }
  if (Ending()) return std::nullopt;
  const std::optional<uint8_t> header = connection_.TryReadByte();
  if (!header) return std::nullopt;
  std::vector<uint8_t> packet{*header};
  ReadBody(*header, packet);
  record_.Add({origin_.service, origin_.port, origin_.connection, packet, origin_.clock->Now()});
  return packet;
}

void ClientReader::Append(std::vector<uint8_t>& packet, size_t count) {
  const std::vector<uint8_t> bytes = connection_.Read(count);
  packet.insert(packet.end(), bytes.begin(), bytes.end());
}

void ClientReader::ReadBody(uint8_t header, std::vector<uint8_t>& packet) {
  const auto rule = std::ranges::find(ClientPackets, header, &ClientPacketRule::header);
  if (rule == ClientPackets.end()) {
    throw std::runtime_error(fmt::format("The client sent packet {0}, which no client sends here.", header));
  }
  switch (rule->framing) {
    case Framing::Fixed:
      Append(packet, rule->body);
      return;
    case Framing::Length16: {
      Append(packet, 2);
      const uint16_t length = Platform::ByteReader(packet).U16(1);
      if (length < Length16Minimum) throw std::runtime_error(fmt::format("Packet {0} declares {1} bytes.", header, length));
      Append(packet, length - packet.size());
      return;
    }
    case Framing::Length32: {
      Append(packet, 4);
      const int32_t length = Platform::ByteReader(packet).I32(1);
      if (length < SwitchbotStop || length > SwitchbotStart || (length - SwitchbotStop) % 3 != 0) {
        throw std::runtime_error(fmt::format("Packet {0} declares {1} bytes.", header, length));
      }
      Append(packet, static_cast<size_t>(length) - packet.size());
      return;
    }
    case Framing::Guild: {
      Append(packet, 1);
      const uint8_t action = packet.back();
      if (action == GuildNotice) {
        Append(packet, 1);
        Append(packet, packet.back());
        return;
      }
      const auto form = std::ranges::find(GuildForms, action, &GuildForm::action);
      if (form == GuildForms.end()) throw std::runtime_error(fmt::format("No guild command has action {0}.", action));
      Append(packet, form->rest);
      return;
    }
    case Framing::Messenger:
      Append(packet, 1);
      Append(packet, packet.back() == MessengerAddById ? MessengerIdBytes : MessengerNameBytes);
      return;
    case Framing::PlayerShop: {
      Append(packet, ShopSignField + 2);
      const size_t rows = packet[1 + ShopSignField];
      if (rows > ShopRowLimit) throw std::runtime_error(fmt::format("A player shop of {0} rows.", rows));
      Append(packet, rows * ShopRowBytes);
      return;
    }
  }
}

std::string ClientReader::AsciiField(std::span<const uint8_t> field, const char* what, bool terminated) {
  const auto end = std::ranges::find(field, uint8_t{0});
  const std::span<const uint8_t> text = field.first(static_cast<size_t>(end - field.begin()));
  if (terminated && end == field.end()) throw std::runtime_error(fmt::format("The {0} field has no NUL.", what));
  if (!std::ranges::all_of(text, [](uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; })) {
    throw std::runtime_error(fmt::format("The {0} field is not printable ASCII.", what));
  }
  ExpectZeros(field.subspan(text.size()), what);
  return {text.begin(), text.end()};
}

void ClientReader::ExpectZeros(std::span<const uint8_t> bytes, const char* what) {
  if (std::ranges::any_of(bytes, [](uint8_t byte) { return byte != 0; })) {
    throw std::runtime_error(fmt::format("The {0} padding is not all zero.", what));
  }
}

std::chrono::nanoseconds ClientReader::Now() const {
  return (origin_.clock != nullptr ? *origin_.clock : Platform::MonotonicClock::System()).Now();
}

}  // namespace Kelvox::DevServer
