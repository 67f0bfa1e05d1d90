#pragma once
// One TCP connection to an authentication or game server: the server-driven opening (phase, handshakes with
// clock synchronisation, key agreement), then the packet stream, transformed by the native cipher once keys are
// agreed. Knows nothing of packet meanings. Used by exactly one thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/MonotonicClock.h"
#include "platform/core/Stopwatch.h"
#include "platform/net/ByteStream.h"
#include "platform/net/TcpConnector.h"
#include "protocol/CipherLibrary.h"

namespace Kelvox::Network {

class KelvoTransport {
 public:
  static constexpr uint8_t AuthPhase = 10;
  static constexpr uint8_t GameLoginPhase = 2;
  static constexpr uint8_t Phase = 253;
  static constexpr uint8_t Ping = 44;
  static constexpr uint8_t Pong = 254;
  static constexpr uint8_t Handshake = 255;
  static constexpr uint8_t KeyAgreement = 251;
  static constexpr uint8_t KeyComplete = 250;
  static constexpr int32_t KeyBytes = 256;
  static constexpr int32_t TimeoutMs = 5000;
  static constexpr int32_t HandshakeRetryLimit = 32;
  static constexpr int32_t HandshakeTimeoutMs = 15000;
  static constexpr uint32_t HandshakeBiasMarginMs = 25;
  // Header of a handshake reply once the stream is encrypted.
  static constexpr uint8_t EncryptedHandshakeReply = 252;

  // What one opening remembers between its handshakes; empty for every other handshake.
  struct HandshakeTiming {
    std::optional<uint32_t> PreviousTime;
    std::optional<uint32_t> PreviousRoundTrip;
  };

  // The native library "KelvoxCipher", loaded by name once per process.
  struct Native {
    static constexpr const char* Library = "libKelvoxCipher.so";
    // The resolved entry points; a missing library or symbol is Error(Io) with the loader's text.
    static const CipherLibrary& Table();
  };

  // Sole owner of one native cipher handle; releasing it calls kv_cipher_free exactly once.
  class CipherHandle {
   public:
    CipherHandle(const CipherLibrary& library, intptr_t handle) : library_(&library), handle_(handle) {}
    ~CipherHandle() { Release(); }
    CipherHandle(const CipherHandle&) = delete;
    CipherHandle& operator=(const CipherHandle&) = delete;

    static bool IsValid(intptr_t handle) { return handle != 0 && handle != -1; }
    intptr_t Get() const { return handle_; }
    void Release();

   private:
    const CipherLibrary* library_;
    intptr_t handle_;
  };

  // What the connection runs on; the defaults are the product's.
  struct Environment {
    const Platform::TcpConnector* connector = nullptr;  // TcpConnector::Default()
    const CipherLibrary* cipher = nullptr;               // Native::Table()
    const Platform::MonotonicClock* clock = nullptr;     // MonotonicClock::System()
    const std::atomic<bool>* cancel = nullptr;           // ends any wait with Error(Cancelled)
  };

  KelvoTransport(const std::string& host, int32_t port);
  KelvoTransport(const std::string& host, int32_t port, const Environment& environment);
  // Over a stream that is already connected (tests and benchmarks).
  KelvoTransport(std::unique_ptr<Platform::ByteStream> stream, const CipherLibrary& cipher,
                 const Platform::MonotonicClock& clock);
  ~KelvoTransport();
  KelvoTransport(const KelvoTransport&) = delete;
  KelvoTransport& operator=(const KelvoTransport&) = delete;

  // Runs the opening; on any failure the connection is closed before the error is raised.
  void Negotiate(uint8_t expectedPhase);
  void ReplyHandshake();
  void ReplyHandshake(HandshakeTiming& timing, uint32_t biasMargin);

  uint8_t ReadByte();
  std::vector<uint8_t> Read(int32_t size);
  // Fills `out` exactly; the allocation-free form of Read.
  void ReadInto(std::span<uint8_t> out);
  uint16_t ReadUInt16();
  int32_t ReadInt32();
  // Sends the whole packet; when encrypted it is transformed in place first, so it holds ciphertext afterwards.
  void Write(std::span<uint8_t> packet);
  void Expect(uint8_t expected);

  // From the first byte of a packet to its last: once the header is read, the rest of the packet must arrive
  // within one read time-out, however the server spaces its bytes, or the read fails as a time-out does.
  class PacketLimit {
   public:
    explicit PacketLimit(KelvoTransport& transport);
    ~PacketLimit();
    PacketLimit(const PacketLimit&) = delete;
    PacketLimit& operator=(const PacketLimit&) = delete;

   private:
    KelvoTransport& transport_;
  };

  uint32_t ServerTime() const;
  bool CanRead();
  void ObserveServerTime(uint32_t time);
  bool Encrypted() const { return encrypted_; }
  // Handshake replies sent so far, over the opening and after it.
  int HandshakesAnswered() const { return handshakesAnswered_; }
  void Dispose();

 private:
  void CreateCipher();
  void RunOpening(uint8_t expectedPhase);
  void AgreeKeys();
  void Transform(std::span<uint8_t> bytes, int32_t outgoing, const char* failure);
  void FillInbox(size_t needed);
  Platform::ByteStream& Stream();

  std::unique_ptr<Platform::ByteStream> stream_;
  const CipherLibrary* cipher_;
  const Platform::MonotonicClock* clock_;
  std::unique_ptr<CipherHandle> handle_;
  bool encrypted_ = false;
  uint32_t serverTick_ = 0;
  Platform::Stopwatch serverClock_;
  int handshakesAnswered_ = 0;
  // Bytes received but not yet handed out, still as they came off the wire (ciphertext once encrypted).
  std::vector<uint8_t> inbox_;
  size_t inboxStart_ = 0;
  size_t inboxEnd_ = 0;
  // Set while a packet is being read (PacketLimit).
  std::optional<Platform::Deadline> packetLimit_;
};

}  // namespace Kelvox::Network
