#pragma once
// A game channel logged in against the local game server's scripted side: the ticket, the login and roster
// exchange, and roster rows and packets built from their documented layouts (with junk in the bytes the client
// must not read, so that a wrong offset shows).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/DevConnection.h"
#include "platform/core/Error.h"
#include "platform/core/SecretBytes.h"
#include "protocol/KelvoChannel.h"
#include "protocol/KelvoLogin.h"
#include "protocol/support/GameServerFixture.h"

namespace Kelvox::Testing {

struct RowSpec {
  uint32_t id = 0;
  std::string name{};
  uint8_t race = 0;
  uint8_t level = 0;
  uint8_t strength = 0;
  uint8_t vitality = 0;
  uint8_t dexterity = 0;
  uint8_t intelligence = 0;
  uint16_t armor = 0;
  uint16_t hair = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint16_t port = 0;
};

class LoginChannelFixture : public GameServerFixture {
 public:
  static constexpr const char* Login = "tester";
  static constexpr uint32_t LoginKey = 0x5EC0'1D42;
  static constexpr size_t GameLoginBytes = 52;
  static constexpr size_t RowBytes = 63;

  static std::array<uint8_t, 16> ClientKey();
  static Network::KelvoLogin::LoginReply Ticket();

  // A 63-byte row; an id of 0 gives an empty slot.
  static std::vector<uint8_t> Row(const RowSpec& row);
  // Header 32 and its 408 bytes: the five rows given (missing ones empty), then 93 junk bytes.
  static std::vector<uint8_t> RosterPacket(const std::vector<RowSpec>& rows);
  // A whole length-prefixed packet: header, uint16 length of the whole packet, body.
  static std::vector<uint8_t> Prefixed(uint8_t header, std::span<const uint8_t> body);
  // A chat packet: type, sender, empire byte 0, the text and a NUL.
  static std::vector<uint8_t> Chat(uint8_t type, uint32_t sender, std::string_view text);
  static std::vector<uint8_t> Status(std::string_view text);

 protected:
  // Opens the channel: the opening, the 52-byte login (kept in loginPacket_), then `roster` from the server.
  void OpenChannel(const std::vector<uint8_t>& roster);
  // The channel's error from `client` while `server` plays the other side.
  std::optional<Platform::Error> ChannelFailure(const std::function<void()>& client,
                                                const std::function<void(DevServer::DevConnection&)>& server);
  // Disposes the channel and tells whether the server then saw the close with nothing sent after `received`
  // bytes.
  bool SentNothingMore(size_t received);

  std::unique_ptr<Network::KelvoChannel> channel_;
  std::vector<uint8_t> loginPacket_;
};

}  // namespace Kelvox::Testing
