#pragma once
// The server's side of the key agreement and stream transform, through the same cipher library as the client.

#include <array>
#include <cstdint>
#include <span>

namespace Kelvox::DevServer {

class ServerCipher {
 public:
  static constexpr size_t KeyBytes = 256;

  // Creates a server handle and its public value; a failure is a std::runtime_error.
  ServerCipher();
  ~ServerCipher();
  ServerCipher(const ServerCipher&) = delete;
  ServerCipher& operator=(const ServerCipher&) = delete;

  const std::array<uint8_t, KeyBytes>& PublicValue() const { return publicValue_; }
  // Derives the keys from the client's public value; false when the library refuses it.
  bool Activate(std::span<const uint8_t> clientValue);
  bool Active() const { return active_; }
  // Transforms in place: outgoing for bytes the server sends, incoming for bytes it received.
  void Encrypt(std::span<uint8_t> bytes);
  void Decrypt(std::span<uint8_t> bytes);

 private:
  void Transform(std::span<uint8_t> bytes, int32_t outgoing);
  intptr_t handle_ = 0;
  std::array<uint8_t, KeyBytes> publicValue_{};
  bool active_ = false;
};

}  // namespace Kelvox::DevServer
