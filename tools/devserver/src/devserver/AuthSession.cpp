/*
 * Runs one authentication exchange from opening to close. The reader delivers the login packet
 * whole with its header first, the world judges the fields cut from it, and the status picks the
 * reply.
 */
#include "devserver/AuthSession.h"

#include <fmt/format.h>
#include <stdexcept>

#include "devserver/ServerPackets.h"
#include "platform/core/ByteReader.h"

namespace Kelvox::DevServer {

namespace {

constexpr uint8_t LoginHeader = 111;
constexpr size_t LoginField = 31;
// The fields lie back to back after the header byte: 1 + 31 = 32, 32 + 17 = 49, and the key ends
// at 49 + 16 = 65.
constexpr size_t PasswordOffset = 32;
constexpr size_t PasswordField = 17;
constexpr size_t ClientKeyOffset = 49;
constexpr size_t ClientKeyBytes = 16;

}  // namespace

void AuthSession::Run(DevConnection& connection, ClientReader& reader, GameWorld& world) {
  connection.RunOpening(AuthPhase, OpeningHandshakes);
  const std::optional<std::vector<uint8_t>> packet = reader.Next();
  // No packet means the connection is ending, so nothing is answered.
  if (!packet) return;
  if (packet->front() != LoginHeader) {
    throw std::runtime_error(fmt::format("Expected the login packet, received packet {0}.", packet->front()));
  }
  const Platform::ByteReader login(*packet);
  // The field must contain a NUL, so 31 bytes hold at most 30 characters.
  const std::string account = ClientReader::AsciiField(login.Slice(1, LoginField), "login", true);
  const std::string password = ClientReader::AsciiField(login.Slice(PasswordOffset, PasswordField), "password", true);
  const GameWorld::Authentication answer =
      world.Authenticate(account, password, login.Slice(ClientKeyOffset, ClientKeyBytes));
  connection.SendRaw(answer.Status == "OK" ? ServerPackets::AuthSuccess(answer.LoginKey)
                                           : ServerPackets::Failure(answer.Status));
  connection.WaitForClose();
}

}  // namespace Kelvox::DevServer
