/*
 * Exchanges a login name and password for the ticket that a later game login presents.
 * Authenticate checks both fields, opens a transport, runs its opening, draws a random client key,
 * sends it with the credentials and hands the same key to ReadAnswer. ReadAnswer replies to pings
 * and handshakes until a success or failure packet arrives, and an accepted login keeps a copy of
 * the key in the ticket. CheckGamePort runs just the opening against a game port and sends no
 * credentials.
 */
#include "protocol/KelvoLogin.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "platform/core/ByteReader.h"
#include "platform/core/Error.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/text/Utf16.h"
#include "protocol/FieldError.h"
#include "protocol/SecretPacket.h"

namespace Kelvox::Network {

using Platform::Error;
using Platform::ErrorKind;

namespace {

// Header, login, password and client key fill the packet exactly: 1 + 31 + 17 + 16 = 65.
constexpr size_t LoginPacketBytes = 65;
constexpr size_t SuccessBytes = 5;
constexpr size_t FailureBytes = 9;
constexpr uint8_t FirstPrintable = 0x20;
constexpr uint8_t LastPrintable = 0x7E;

bool Printable(uint8_t byte) { return byte >= FirstPrintable && byte <= LastPrintable; }

void SendLogin(KelvoTransport& transport, std::string_view login, const Platform::SecretBytes& password,
               std::span<const uint8_t> clientKey) {
  SecretPacket::Send(transport, LoginPacketBytes, [&](Platform::ByteWriter& packet) {
    packet.U8(KelvoLogin::Login3)
        .Field(login, KelvoLogin::LoginField)
        .Field(password.Data(), KelvoLogin::PasswordField)
        .Raw(clientKey);
  });
}

// The body is a uint32 login key and then one result byte, and a zero in either means rejection. A
// result of 1 with login key 0 is still REJECTED, because Accepted() looks at the login key alone.
KelvoLogin::LoginReply ReadSuccess(KelvoTransport& transport, std::span<const uint8_t> clientKey) {
  std::array<uint8_t, SuccessBytes> body{};
  const Platform::WipeGuard wipe(body);
  transport.ReadInto(body);
  const Platform::ByteReader reader(body);
  const uint32_t loginKey = reader.U32(0);
  if (loginKey == 0 || reader.U8(4) == 0) return {"REJECTED", 0, {}};
  return {"OK", loginKey, Platform::SecretBytes(clientKey)};
}

KelvoLogin::LoginReply ReadFailure(KelvoTransport& transport) {
  std::array<uint8_t, FailureBytes> body{};
  transport.ReadInto(body);
  return {KelvoLogin::DecodeStatus(body), 0, {}};
}

}  // namespace

KelvoLogin::LoginReply KelvoLogin::Authenticate(const std::string& host, int32_t port, const std::string& login,
                                                const Platform::SecretBytes& password) {
  return Authenticate(host, port, login, password, KelvoTransport::Environment{});
}

KelvoLogin::LoginReply KelvoLogin::Authenticate(const std::string& host, int32_t port, const std::string& login,
                                                const Platform::SecretBytes& password,
                                                const KelvoTransport::Environment& environment) {
  // Both checks come before the connection, so a value that does not fit its field fails without
  // network traffic.
  ValidateField(login, LoginLength, "login");
  ValidateField(password.View(), PasswordLength, "password");

  // The transport closes its connection when it goes out of scope, on every return and every throw.
  KelvoTransport transport(host, port, environment);
  transport.Negotiate(KelvoTransport::AuthPhase);

  std::array<uint8_t, ClientKeySize> clientKey{};
  // The guard is in place before the key is filled, so this local copy is wiped on a throw too; an
  // accepted ticket holds its own copy.
  const Platform::WipeGuard wipeKey(clientKey);
  Platform::SecureRandom::Fill(clientKey);
  SendLogin(transport, login, password, clientKey);
  LoginReply reply = ReadAnswer(transport, clientKey);
  transport.Dispose();
  return reply;
}

KelvoLogin::LoginReply KelvoLogin::ReadAnswer(KelvoTransport& transport, std::span<const uint8_t> clientKey) {
  // Each packet uses up one pass, so the answer must be among the first 16; sixteen pings in a row
  // end in the error after the loop.
  for (int32_t read = 0; read < AnswerLimit; ++read) {
    const uint8_t header = transport.ReadByte();
    if (header == AuthSuccess) return ReadSuccess(transport, clientKey);
    if (header == LoginFailure) return ReadFailure(transport);
    if (header == KelvoTransport::Ping) {
      // Write encrypts its argument in place once keys are agreed, so the pong goes out from a
      // writable local and not from the constant.
      uint8_t pong = KelvoTransport::Pong;
      transport.Write(std::span(&pong, 1));
    } else if (header == KelvoTransport::Handshake) {
      transport.ReplyHandshake();
    } else {
      throw Error(ErrorKind::InvalidData, fmt::format("Unexpected authentication packet {0}.", header));
    }
  }
  throw Error(ErrorKind::InvalidData, "The server did not send an authentication result.");
}

void KelvoLogin::ValidateField(std::string_view value, int32_t maximum, const std::string& field) {
  // Characters are UTF-16 units, as the servers count them, and the length is judged first: a value that is too
  // long gets the length message whatever it contains.
  const size_t units = Platform::Text::Utf16Units(value);
  // The test for a maximum below 1 comes first, since a negative one would become a huge size_t in
  // the last comparison.
  if (maximum < 1 || units == 0 || units > static_cast<size_t>(maximum)) {
    throw FieldError(field, fmt::format("Expected 1 to {0} ASCII characters.", maximum));
  }
  // A two-byte UTF-8 letter counts as one unit above but fails here, as both its bytes lie beyond
  // 0x7E.
  if (!std::ranges::all_of(value, [](char c) { return Printable(static_cast<uint8_t>(c)); })) {
    throw FieldError(field, "Expected printable ASCII characters.");
  }
}

std::string KelvoLogin::DecodeStatus(std::span<const uint8_t> field) {
  // The status becomes a failure message and a log line, so nothing the server sends may pass as a control
  // character or as bytes of another encoding; the known codes are plain ASCII and come through unchanged.
  std::string status;
  // The bytes 'A', 0x07, 'B', 0 come out as "A?B".
  for (const uint8_t byte : field) {
    if (byte == 0) break;
    status += Printable(byte) ? static_cast<char>(byte) : '?';
  }
  return status;
}

void KelvoLogin::CheckGamePort(const std::string& host, int32_t port) {
  KelvoTransport transport(host, port);
  transport.Negotiate(KelvoTransport::GameLoginPhase);
  transport.Dispose();
}

}  // namespace Kelvox::Network
