#pragma once
// One side's ephemeral Diffie-Hellman key on the 2048-bit MODP group (RFC 3526 group 14): its public value
// and the shared secret it agrees with a peer's value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "cipher/OpenSslPointers.h"

namespace Kelvox::Cipher {

class EphemeralKey {
 public:
  static constexpr size_t kValueBytes = 256;
  using Value = std::array<uint8_t, kValueBytes>;

  // Draws a fresh key; false if OpenSSL cannot.
  bool Generate();
  const Value& PublicValue() const { return public_; }
  // Writes the 256-byte padded secret. False, with `secret` zeroed, when there is no private key or the peer
  // value is not an element of the group's prime-order subgroup.
  bool Agree(std::span<const uint8_t, kValueBytes> peer, std::span<uint8_t, kValueBytes> secret) const;
  // Frees the private key once it has served, so a later leak of this process cannot recover the secret.
  void Discard() { key_.reset(); }

 private:
  PkeyPtr PeerKey(std::span<const uint8_t, kValueBytes> peer) const;

  PkeyPtr key_;
  Value public_{};
};

}  // namespace Kelvox::Cipher
