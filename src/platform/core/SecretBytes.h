#pragma once
// Bytes that hold a secret (a password, key or ticket): move-only, and overwritten with zeros by a wipe the
// compiler cannot drop (OPENSSL_cleanse) when wiped or destroyed. Never log its contents.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Kelvox::Platform {

class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(size_t size);
  explicit SecretBytes(std::span<const uint8_t> bytes);
  static SecretBytes FromText(std::string_view text);
  ~SecretBytes();

  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  std::span<uint8_t> Data() { return {data_, size_}; }
  std::span<const uint8_t> Data() const { return {data_, size_}; }
  std::string_view View() const { return {reinterpret_cast<const char*>(data_), size_}; }
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  // Zeros the bytes and keeps the size.
  void Wipe();

 private:
  void Release();
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Wipes a buffer in a way the compiler keeps.
void SecureWipe(std::span<uint8_t> bytes);

// Wipes a buffer when the scope ends, also when it ends by an exception.
class WipeGuard {
 public:
  explicit WipeGuard(std::span<uint8_t> bytes) : bytes_(bytes) {}
  ~WipeGuard() { SecureWipe(bytes_); }
  WipeGuard(const WipeGuard&) = delete;
  WipeGuard& operator=(const WipeGuard&) = delete;

 private:
  std::span<uint8_t> bytes_;
};

}  // namespace Kelvox::Platform
