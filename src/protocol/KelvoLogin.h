#pragma once
// The authentication exchange: proves the account to the authentication server on a short connection of its
// own and returns the ticket (login key and client key) that the game login presents.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/SecretBytes.h"
#include "protocol/KelvoTransport.h"

namespace Kelvox::Network {

class KelvoLogin {
 public:
  static constexpr uint8_t Login3 = 111;
  static constexpr uint8_t AuthSuccess = 150;
  static constexpr uint8_t LoginFailure = 7;
  static constexpr int32_t LoginField = 31;
  static constexpr int32_t PasswordField = 17;
  static constexpr int32_t ClientKeySize = 16;
  // Longest login and password, in characters (the fields keep a NUL after them).
  static constexpr int32_t LoginLength = 30;
  static constexpr int32_t PasswordLength = 16;
  // Pings and handshakes tolerated before the answer.
  static constexpr int32_t AnswerLimit = 16;

  // The ticket. Move-only; its key material is wiped by Dispose and when it is destroyed.
  class LoginReply {
   public:
    LoginReply() = default;
    LoginReply(std::string status, uint32_t loginKey, Platform::SecretBytes clientKey)
        : Status(std::move(status)), LoginKey(loginKey), ClientKey(std::move(clientKey)) {}
    ~LoginReply() { Dispose(); }
    // A moved-from ticket is left not accepted, so that only one object ever presents it.
    LoginReply(LoginReply&& other) noexcept
        : Status(std::move(other.Status)),
          LoginKey(std::exchange(other.LoginKey, 0)),
          ClientKey(std::move(other.ClientKey)) {}
    LoginReply& operator=(LoginReply&& other) noexcept {
      if (this == &other) return *this;
      Status = std::move(other.Status);
      LoginKey = std::exchange(other.LoginKey, 0);
      ClientKey = std::move(other.ClientKey);
      return *this;
    }
    LoginReply(const LoginReply&) = delete;
    LoginReply& operator=(const LoginReply&) = delete;

    bool Accepted() const { return LoginKey != 0; }
    void Dispose() {
      LoginKey = 0;
      ClientKey.Wipe();
    }

    // "OK", "REJECTED", or the server's status text.
    std::string Status;
    uint32_t LoginKey = 0;
    // A copy of the client key sent with the login; empty unless accepted.
    Platform::SecretBytes ClientKey;
  };

  // Authenticates `login` with `password` (which is never copied outside wiped buffers) at host:port.
  static LoginReply Authenticate(const std::string& host, int32_t port, const std::string& login,
                                 const Platform::SecretBytes& password);
  static LoginReply Authenticate(const std::string& host, int32_t port, const std::string& login,
                                 const Platform::SecretBytes& password, const KelvoTransport::Environment& environment);
  // Reads the server's answer to a login packet that carried `clientKey`, answering pings and handshakes on the way.
  static LoginReply ReadAnswer(KelvoTransport& transport, std::span<const uint8_t> clientKey);
  // Raises a FieldError (kind Argument) naming `field` unless `value` has 1..maximum characters (UTF-16 units,
  // counted before the ASCII test), all printable ASCII.
  static void ValidateField(std::string_view value, int32_t maximum, const std::string& field);
  // ASCII up to the first NUL (the whole field without one); bytes outside 0x20..0x7E become "?".
  static std::string DecodeStatus(std::span<const uint8_t> field);
  // Connects, runs the opening into the game-login phase and closes again; raises any failure.
  static void CheckGamePort(const std::string& host, int32_t port);
};

}  // namespace Kelvox::Network
