#pragma once
// A byte buffer that grows in wiped memory: each growth copies into a larger SecretBytes and wipes the old one,
// so a token or key read or written chunk by chunk leaves no plain copy behind.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/core/SecretBytes.h"

namespace Kelvox::Platform {

class SecretBuilder {
 public:
  static constexpr size_t kFirstSize = 4096;

  explicit SecretBuilder(size_t cap = SIZE_MAX) : cap_(cap) {}

  size_t Size() const { return used_; }
  size_t Room() const { return cap_ - used_; }
  // The caller keeps within Room().
  void Append(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    if (used_ + bytes.size() > buffer_.Size()) Grow(used_ + bytes.size());
    std::memcpy(buffer_.Data().data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void Append(std::string_view text) { Append({reinterpret_cast<const uint8_t*>(text.data()), text.size()}); }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  std::span<const uint8_t> Bytes() const { return buffer_.Data().first(used_); }
  // An exact-size copy; this buffer is wiped when it dies.
  SecretBytes Take() const { return SecretBytes(Bytes()); }

 private:
  void Grow(size_t needed) {
    SecretBytes larger(std::min(cap_, std::max({needed, buffer_.Size() * 2, kFirstSize})));
    if (used_ > 0) std::memcpy(larger.Data().data(), buffer_.Data().data(), used_);
    buffer_ = std::move(larger);
  }
  size_t cap_;
  size_t used_ = 0;
  SecretBytes buffer_;
};

}  // namespace Kelvox::Platform
