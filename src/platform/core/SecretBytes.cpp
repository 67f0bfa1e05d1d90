/*
 * Owns one heap buffer that is zeroed before it is freed. Moving hands over the pointer and leaves
 * the source empty; destruction and move assignment both go through Release.
 */
#include "platform/core/SecretBytes.h"

#include <cstring>
#include <openssl/crypto.h>
#include <utility>

namespace Kelvox::Platform {

void SecureWipe(std::span<uint8_t> bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

SecretBytes::SecretBytes(size_t size) : data_(size ? new uint8_t[size]() : nullptr), size_(size) {}

SecretBytes::SecretBytes(std::span<const uint8_t> bytes) : SecretBytes(bytes.size()) {
  // memcpy must not be given a null pointer, even for zero bytes.
  if (size_) std::memcpy(data_, bytes.data(), size_);
}

SecretBytes SecretBytes::FromText(std::string_view text) {
  return SecretBytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

SecretBytes::~SecretBytes() { Release(); }

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  // Without this check, a self-move would wipe and free its own bytes.
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void SecretBytes::Wipe() { SecureWipe(Data()); }

void SecretBytes::Release() {
  // Wiping needs the pointer and size, so it precedes the delete and the reset.
  Wipe();
  delete[] data_;
  data_ = nullptr;
  size_ = 0;
}

}  // namespace Kelvox::Platform
