#include "devserver/ClientReader.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <stdexcept>

namespace Kelvox::DevServer {

namespace {

struct ClientPacketSize {
  uint8_t header = 0;
  size_t body = 0;
};

// Body sizes of everything a client sends to these ports, after the header byte.
constexpr std::array<ClientPacketSize, 10> ClientPacketSizes{{
    {4, 33},    // create a character
    {5, 9},     // delete a character
    {6, 1},     // select a character
    {10, 0},    // enter the game
    {90, 1},    // choose the empire
    {109, 51},  // game login
    {111, 64},  // authentication
    {241, 66},  // client version
    {252, 12},  // handshake reply
    {254, 0},   // pong
}};

}  // namespace

ClientReader::ClientReader(DevConnection& connection, PacketRecord& record, Service service, int number,
                           const std::atomic<bool>& stopping)
    : connection_(connection), record_(record), service_(service), number_(number), stopping_(stopping) {}

std::optional<std::vector<uint8_t>> ClientReader::Next() {
  while (!connection_.Readable(StopSlice)) {
    if (stopping_) return std::nullopt;
  }
  const std::optional<uint8_t> header = connection_.TryReadByte();
  if (!header) return std::nullopt;
  const auto rule = std::ranges::find(ClientPacketSizes, *header, &ClientPacketSize::header);
  if (rule == ClientPacketSizes.end()) {
    throw std::runtime_error(fmt::format("The client sent packet {0}, which no client sends here.", *header));
  }
  std::vector<uint8_t> packet{*header};
  const std::vector<uint8_t> body = connection_.Read(rule->body);
  packet.insert(packet.end(), body.begin(), body.end());
  record_.Add({service_, number_, packet});
  return packet;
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

}  // namespace Kelvox::DevServer
