/*
 * Plays one fixed exchange per connection: both scripts run an opening with two handshakes and
 * finish in WaitForClose, while the game script also checks two client replies and throws
 * std::runtime_error when one is wrong.
 */
#include "devserver/SessionScripts.h"

#include <fmt/format.h>
#include <stdexcept>

namespace Kelvox::DevServer {

namespace {

constexpr uint8_t AuthPhase = 10;
constexpr uint8_t GameLoginPhase = 2;
constexpr uint8_t ClosedPhase = 0;
constexpr uint8_t PingHeader = 44;
constexpr uint8_t PongHeader = 254;
constexpr uint8_t EncryptedHandshakeReply = 252;
constexpr int OpeningHandshakes = 2;

}  // namespace

void SessionScripts::Auth(DevConnection& connection) {
  connection.RunOpening(AuthPhase, OpeningHandshakes);
  connection.WaitForClose();
}

void SessionScripts::Game(DevConnection& connection) {
  connection.RunOpening(GameLoginPhase, OpeningHandshakes);

  connection.Send(PingHeader);
  // Takes exactly one byte, so a client that sends anything else ahead of its pong ends the script
  // before the next handshake starts.
  if (const uint8_t pong = connection.ReadByte(); pong != PongHeader) {
    throw std::runtime_error(fmt::format("The client answered the ping with {0}.", pong));
  }

  const HandshakeReply reply = connection.Handshake(connection.HandshakeId(), 250000, 15);
  if (reply.Header != EncryptedHandshakeReply) {
    throw std::runtime_error(fmt::format("The client answered the handshake with header {0}.", reply.Header));
  }

  connection.SendPhase(ClosedPhase);
  connection.WaitForClose();
}

}  // namespace Kelvox::DevServer
