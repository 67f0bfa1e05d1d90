#pragma once
// The server side of one client connection: a scriptable opening (phases, handshakes with chosen times, key
// agreement with the real cipher or a chosen public value), then packets in both directions. Everything the
// client sends is recorded, decrypted. Every wait gives up after WaitLimit, so a faulty client fails a test
// instead of hanging it. One thread reads; any thread may send once the opening is done.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "devserver/ServerCipher.h"
#include "platform/net/ByteStream.h"

namespace Kelvox::DevServer {

struct HandshakeReply {
  uint8_t Header = 0;
  uint32_t Id = 0;
  uint32_t Time = 0;
  uint32_t Trailer = 0;
};

class DevConnection {
 public:
  static constexpr std::chrono::milliseconds WaitLimit{10000};
  static constexpr uint8_t PhaseHeader = 253;
  static constexpr uint8_t HandshakeHeader = 255;
  static constexpr uint8_t KeyAgreementHeader = 251;
  static constexpr uint8_t KeyCompleteHeader = 250;
  static constexpr uint8_t HandshakePhase = 1;
  static constexpr size_t ClientKeyMessageBytes = 261;

  explicit DevConnection(std::unique_ptr<Platform::ByteStream> stream);

  // Opening, step by step.
  void SendPhase(uint8_t phase);
  void SendHandshake(uint32_t id, uint32_t serverTime, uint32_t delta);
  HandshakeReply ReadHandshakeReply();
  HandshakeReply Handshake(uint32_t id, uint32_t serverTime, uint32_t delta);
  // 251, the announced sizes and a public value (the server cipher's own unless one is given).
  void SendKeyAgreement(uint16_t agreed = 256, uint16_t size = 256,
                        std::optional<std::span<const uint8_t>> value = std::nullopt);
  // Reads the client's 261-byte key message and derives the keys from it; returns the message.
  std::vector<uint8_t> ReadClientKey();
  // 250 and three ignored bytes; everything after it is encrypted both ways.
  void SendKeyComplete();
  // The whole opening: phase 1, `handshakes` handshakes, key agreement, then the encrypted `phase`.
  void RunOpening(uint8_t phase, int handshakes = 1);
  // The server time the opening's last handshake gave the client.
  uint32_t OpeningTime() const { return openingTime_; }

  // Packets. Bytes are copied before they are transformed; the caller's stay as they are.
  void Send(uint8_t header, std::span<const uint8_t> body = {});
  void SendRaw(std::span<const uint8_t> bytes);
  // Sends only the first `count` bytes of `bytes` (a packet cut short).
  void SendPartial(std::span<const uint8_t> bytes, size_t count);
  std::vector<uint8_t> Read(size_t count);
  uint8_t ReadByte();
  // The next byte, or nullopt when the client closed the connection before sending one.
  std::optional<uint8_t> TryReadByte();
  // True when the client sent bytes (or closed) within `wait`.
  bool Readable(std::chrono::milliseconds wait);
  // True when the client closed the connection (before sending anything more) within the wait limit.
  bool WaitForClose();
  void Close();

  // Every byte the client sent, decrypted once the stream is encrypted.
  const std::vector<uint8_t>& Received() const { return received_; }
  bool Encrypted() const { return encrypted_; }
  const ServerCipher& Cipher() const { return cipher_; }
  uint32_t HandshakeId() const { return nextHandshakeId_; }

 private:
  void Decrypt(std::span<uint8_t> bytes);

  std::unique_ptr<Platform::ByteStream> stream_;
  ServerCipher cipher_;
  // Keeps each send's transform and write together, and the cipher to one thread at a time.
  std::mutex cipherGate_;
  bool encrypted_ = false;
  uint32_t nextHandshakeId_ = 0x4B560001;
  std::vector<uint8_t> received_;
  uint32_t openingTime_ = 0;
};

}  // namespace Kelvox::DevServer
