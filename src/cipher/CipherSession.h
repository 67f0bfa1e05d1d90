#pragma once
// The state behind one handle: this side's ephemeral key until activation, then one stream cipher per
// direction. Calls on one session come from one thread at a time.

#include <cstdint>
#include <memory>
#include <span>

#include "cipher/EphemeralKey.h"
#include "cipher/StreamCipher.h"

namespace Kelvox::Cipher {

enum class Role : uint8_t { Client, Server };

class CipherSession {
 public:
  static constexpr size_t kValueBytes = EphemeralKey::kValueBytes;

  // A session with a fresh key; nullptr if memory or key generation fails.
  static std::unique_ptr<CipherSession> Create(Role role);

  // Copies out this side's public value; activation needs it first, since it goes into the key derivation.
  void Prepare(std::span<uint8_t, kValueBytes> out);
  // Agrees the secret with the peer's value and starts both directions. False when not prepared, already
  // active or the value is rejected; a rejected value leaves the session as it was.
  bool Activate(std::span<const uint8_t, kValueBytes> peer);
  bool Active() const { return send_.Started(); }
  // Transforms in place with the outgoing or incoming keystream; false before activation.
  bool Transform(uint8_t* data, int32_t size, bool outgoing) {
    if (!Active()) return false;
    if (size == 0) return true;
    return (outgoing ? send_ : receive_).Apply(data, size);
  }

 private:
  explicit CipherSession(Role role) : role_(role) {}

  Role role_ = Role::Client;
  bool prepared_ = false;
  EphemeralKey key_;
  StreamCipher send_;
  StreamCipher receive_;
};

}  // namespace Kelvox::Cipher
