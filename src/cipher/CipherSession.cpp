/*
 * Takes a session from a fresh key pair to two running stream ciphers: Create makes the key,
 * Prepare hands out its public value, and Activate turns the peer's value into one key per
 * direction.
 */
#include "cipher/CipherSession.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>
#include <openssl/crypto.h>

#include "cipher/KeySchedule.h"

namespace Kelvox::Cipher {

std::unique_ptr<CipherSession> CipherSession::Create(Role role) {
  std::unique_ptr<CipherSession> session(new (std::nothrow) CipherSession(role));
  if (!session || !session->key_.Generate()) return nullptr;
  return session;
}

void CipherSession::Prepare(std::span<uint8_t, kValueBytes> out) {
  // std::copy rather than std::ranges::copy: the ranges function objects would be exported as unique symbols.
  std::copy(key_.PublicValue().begin(), key_.PublicValue().end(), out.begin());
  prepared_ = true;
}

bool CipherSession::Activate(std::span<const uint8_t, kValueBytes> peer) {
  if (!prepared_ || Active()) return false;
  std::array<uint8_t, KeySchedule::kSecretBytes> secret{};
  const bool agreed = key_.Agree(peer, secret);
  KeySchedule keys;
  const std::span<const uint8_t, kValueBytes> own(key_.PublicValue());
  // Both roles pass the client's value first, so the two ends derive the same pair of keys.
  const bool derived = agreed && (role_ == Role::Client ? keys.Derive(secret, own, peer)
                                                        : keys.Derive(secret, peer, own));
  // Comes before the failure return, so the buffer is wiped on both paths.
  OPENSSL_cleanse(secret.data(), secret.size());
  if (!derived) return false;

  const DirectionKey sendKey = role_ == Role::Client ? keys.ClientToServer() : keys.ServerToClient();
  const DirectionKey receiveKey = role_ == Role::Client ? keys.ServerToClient() : keys.ClientToServer();
  StreamCipher send;
  StreamCipher receive;
  // The ciphers start as locals: if the second fails, send_ is untouched, Active() stays false and
  // key_ is kept for another attempt.
  if (!send.Start(sendKey) || !receive.Start(receiveKey)) return false;
  send_ = std::move(send);
  receive_ = std::move(receive);
  key_.Discard();
  return true;
}

}  // namespace Kelvox::Cipher
