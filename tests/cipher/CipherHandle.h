#pragma once
// Test helpers around the C interface: a handle freed when it goes out of scope, and a connected pair.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cipher/KelvoxCipher.h"

namespace Kelvox::Cipher::Testing {

using PublicValue = std::array<uint8_t, KV_CIPHER_KEY_BYTES>;

class CipherHandle {
 public:
  explicit CipherHandle(intptr_t value) : value_(value) {}
  ~CipherHandle() { kv_cipher_free(value_); }
  CipherHandle(CipherHandle&& other) noexcept : value_(std::exchange(other.value_, 0)) {}
  CipherHandle& operator=(CipherHandle&&) = delete;
  CipherHandle(const CipherHandle&) = delete;
  CipherHandle& operator=(const CipherHandle&) = delete;

  static CipherHandle Client() { return CipherHandle(kv_cipher_new()); }
  static CipherHandle Server() { return CipherHandle(kv_cipher_new_server()); }

  intptr_t Get() const { return value_; }
  bool Valid() const { return value_ != 0 && value_ != -1; }

  PublicValue Prepare() const {
    PublicValue value{};
    uint16_t agreed = 0;
    uint16_t size = 0;
    EXPECT_EQ(kv_cipher_prepare(value_, value.data(), &agreed, &size), 1);
    return value;
  }
  int32_t Activate(std::span<const uint8_t> peer) const {
    return kv_cipher_activate(value_, KV_CIPHER_KEY_BYTES, peer.data(), static_cast<uint16_t>(peer.size()));
  }
  // Transforms a copy; an empty result when the library refuses.
  std::vector<uint8_t> Transform(std::vector<uint8_t> data, bool outgoing) const {
    if (kv_cipher_transform(value_, data.data(), static_cast<int32_t>(data.size()), outgoing ? 1 : 0) != 1)
      return {};
    return data;
  }

 private:
  intptr_t value_ = 0;
};

struct CipherPair {
  CipherHandle client;
  CipherHandle server;
};

// A client and a server handle that have exchanged public values and activated.
inline CipherPair Connect() {
  CipherPair pair{CipherHandle::Client(), CipherHandle::Server()};
  const PublicValue clientValue = pair.client.Prepare();
  const PublicValue serverValue = pair.server.Prepare();
  EXPECT_EQ(pair.client.Activate(serverValue), 1);
  EXPECT_EQ(pair.server.Activate(clientValue), 1);
  return pair;
}

inline std::vector<uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace Kelvox::Cipher::Testing
