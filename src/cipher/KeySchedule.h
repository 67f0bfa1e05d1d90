#pragma once
// Turns an agreed Diffie-Hellman secret into the AES-256-CTR key and IV of each direction with HKDF-SHA256.
// Salt: empty (HKDF then uses a block of zeros). Info: kInfoLabel || client value || server value, which
// binds the keys to this exchange. Output, 96 bytes: client-to-server key and IV, then server-to-client.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Kelvox::Cipher {

struct DirectionKey {
  static constexpr size_t kKeyBytes = 32;
  static constexpr size_t kIvBytes = 16;
  std::span<const uint8_t, kKeyBytes> key;
  std::span<const uint8_t, kIvBytes> iv;
};

class KeySchedule {
 public:
  static constexpr std::string_view kInfoLabel = "KelvoxCipher v1 AES-256-CTR";
  static constexpr size_t kSecretBytes = 256;
  static constexpr size_t kValueBytes = 256;
  static constexpr size_t kDirectionBytes = DirectionKey::kKeyBytes + DirectionKey::kIvBytes;

  KeySchedule() = default;
  ~KeySchedule();
  KeySchedule(const KeySchedule&) = delete;
  KeySchedule& operator=(const KeySchedule&) = delete;

  bool Derive(std::span<const uint8_t, kSecretBytes> secret, std::span<const uint8_t, kValueBytes> clientValue,
              std::span<const uint8_t, kValueBytes> serverValue);
  DirectionKey ClientToServer() const { return Direction(0); }
  DirectionKey ServerToClient() const { return Direction(kDirectionBytes); }

 private:
  DirectionKey Direction(size_t offset) const;

  std::array<uint8_t, 2 * kDirectionBytes> material_{};
};

}  // namespace Kelvox::Cipher
