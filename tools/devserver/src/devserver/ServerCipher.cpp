/*
 * Wraps a cipher library handle: the constructor makes the public value, Activate takes the
 * client's, and Encrypt and Decrypt differ only in the direction flag.
 */
#include "devserver/ServerCipher.h"

#include <stdexcept>

#include "cipher/KelvoxCipher.h"

namespace Kelvox::DevServer {

ServerCipher::ServerCipher() : handle_(kv_cipher_new_server()) {
  if (handle_ == 0 || handle_ == -1) throw std::runtime_error("The server cipher could not be created.");
  uint16_t agreed = 0;
  uint16_t size = KeyBytes;
  if (kv_cipher_prepare(handle_, publicValue_.data(), &agreed, &size) == 0) {
    // A constructor that throws gets no destructor call, so the handle is freed here.
    kv_cipher_free(handle_);
    throw std::runtime_error("The server cipher could not make its public value.");
  }
}

ServerCipher::~ServerCipher() { kv_cipher_free(handle_); }

bool ServerCipher::Activate(std::span<const uint8_t> clientValue) {
  // A value of the wrong length never reaches the library and leaves the active state as it was.
  if (clientValue.size() != KeyBytes) return false;
  active_ = kv_cipher_activate(handle_, KeyBytes, clientValue.data(), KeyBytes) != 0;
  return active_;
}

void ServerCipher::Encrypt(std::span<uint8_t> bytes) { Transform(bytes, 1); }
void ServerCipher::Decrypt(std::span<uint8_t> bytes) { Transform(bytes, 0); }

void ServerCipher::Transform(std::span<uint8_t> bytes, int32_t outgoing) {
  // An empty span is a no-op, not an error.
  if (bytes.empty()) return;
  if (kv_cipher_transform(handle_, bytes.data(), static_cast<int32_t>(bytes.size()), outgoing) == 0) {
    throw std::runtime_error("The server cipher failed to transform bytes.");
  }
}

}  // namespace Kelvox::DevServer
