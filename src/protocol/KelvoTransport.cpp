/*
 * Carries one server connection from TCP connect through the opening to an encrypted byte stream.
 * Negotiate answers the server's handshakes, agrees keys through the cipher library and then sets
 * encrypted_, after which each read is decrypted and each write encrypted. Reads go through an
 * inbox that keeps raw bytes and decrypts them as they are handed out. Handshakes also set a
 * server tick and restart a stopwatch, and ServerTime adds the two. Negotiate must run once,
 * before any packet traffic, and Dispose ends the connection for good.
 */
#include "protocol/KelvoTransport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <utility>

#include "cipher/KelvoxCipher.h"
#include "platform/core/ByteReader.h"
#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "platform/native/SharedLibrary.h"

namespace Kelvox::Network {

using Platform::Error;
using Platform::ErrorKind;

namespace {

constexpr size_t InboxChunk = 64 * 1024;
constexpr uint8_t HandshakePhase = 1;
constexpr size_t HandshakeBodyBytes = 12;
constexpr size_t HandshakeReplyBytes = 13;
constexpr uint32_t RoundTripLimitMs = 5000;
// Bias margins of the opening's later handshakes, by their count modulo 3.
constexpr std::array<uint32_t, 3> OpeningMargins{25, 5, 45};

// Each symbol is resolved with the type of its own declaration, so the pointers match the declared
// signatures. A failure throws out of the static's initialisation in Table, and the next call
// tries again.
CipherLibrary LoadNativeTable() {
  // Kept for the process: the entry points stay valid as long as the library is loaded.
  static const Platform::SharedLibrary library(KelvoTransport::Native::Library);
  auto* create = library.ResolveFunction<decltype(kv_cipher_new)>("kv_cipher_new");
  auto* prepare = library.ResolveFunction<decltype(kv_cipher_prepare)>("kv_cipher_prepare");
  auto* activate = library.ResolveFunction<decltype(kv_cipher_activate)>("kv_cipher_activate");
  auto* transform = library.ResolveFunction<decltype(kv_cipher_transform)>("kv_cipher_transform");
  auto* release = library.ResolveFunction<decltype(kv_cipher_free)>("kv_cipher_free");
  return CipherLibrary{create, prepare, activate, transform, release};
}

}  // namespace

const CipherLibrary& KelvoTransport::Native::Table() {
  static const CipherLibrary table = LoadNativeTable();
  return table;
}

// The member is zeroed before the library call, so a second Release, or the destructor after it,
// finds 0 and returns.
void KelvoTransport::CipherHandle::Release() {
  if (handle_ == 0) return;
  const intptr_t handle = std::exchange(handle_, 0);
  library_->Free(handle);
}

KelvoTransport::KelvoTransport(const std::string& host, int32_t port) : KelvoTransport(host, port, Environment{}) {}

KelvoTransport::KelvoTransport(const std::string& host, int32_t port, const Environment& environment)
    : cipher_(environment.cipher),
      clock_(environment.clock != nullptr ? environment.clock : &Platform::MonotonicClock::System()),
      serverClock_(*clock_) {
  const Platform::TcpConnector& connector =
      environment.connector != nullptr ? *environment.connector : Platform::TcpConnector::Default();
  Platform::ConnectOptions options;
  options.connectTimeout = std::chrono::milliseconds(TimeoutMs);
  options.ioTimeout = std::chrono::milliseconds(TimeoutMs);
  options.noDelay = true;
  options.clock = clock_;
  options.cancel = environment.cancel;
  try {
    stream_ = connector.Connect(host, port, options);
  } catch (const Error& error) {
    // A connect time-out is raised again with the port in its message; other errors pass through
    // unchanged.
    if (error.Kind() != ErrorKind::Timeout) throw;
    throw Error(ErrorKind::Timeout, fmt::format("TCP timeout on port {0}.", port));
  }
  // A failure from here on destroys stream_, so the socket never outlives a failed constructor.
  if (cipher_ == nullptr) cipher_ = &Native::Table();
  CreateCipher();
}

KelvoTransport::KelvoTransport(std::unique_ptr<Platform::ByteStream> stream, const CipherLibrary& cipher,
                               const Platform::MonotonicClock& clock)
    : stream_(std::move(stream)), cipher_(&cipher), clock_(&clock), serverClock_(clock) {
  CreateCipher();
}

KelvoTransport::~KelvoTransport() { Dispose(); }

void KelvoTransport::CreateCipher() {
  const intptr_t handle = cipher_->New();
  // The raw value is tested before a CipherHandle exists, because Release skips just 0 and would
  // hand -1 to the library to free.
  if (!CipherHandle::IsValid(handle)) {
    // Neither 0 nor -1 is ever a live handle, so there is nothing to free.
    Dispose();
    throw Error(ErrorKind::Io, "Could not create the Kelvox cipher.");
  }
  handle_ = std::make_unique<CipherHandle>(*cipher_, handle);
}

// May be called repeatedly: both members are empty after the first call. Later writes, and reads
// that need the socket, then fail in Stream().
void KelvoTransport::Dispose() {
  if (stream_) {
    stream_->Close();
    stream_.reset();
  }
  handle_.reset();
}

Platform::ByteStream& KelvoTransport::Stream() {
  if (!stream_) throw Error(ErrorKind::InvalidOperation, "The Kelvox connection is closed.");
  return *stream_;
}

// Works in place, with outgoing 1 for encryption and 0 for decryption. A missing handle raises the
// same error as a cipher failure, and an empty span does not reach the library.
void KelvoTransport::Transform(std::span<uint8_t> bytes, int32_t outgoing, const char* failure) {
  if (bytes.empty()) return;
  if (!handle_ || cipher_->Transform(handle_->Get(), bytes.data(), static_cast<int32_t>(bytes.size()), outgoing) == 0) {
    throw Error(ErrorKind::Io, failure);
  }
}

// Makes at least `needed` unread bytes available in one contiguous run. The unread bytes lie
// between inboxStart_ and inboxEnd_.
void KelvoTransport::FillInbox(size_t needed) {
  Platform::ByteStream& stream = Stream();
  if (inboxStart_ == inboxEnd_) inboxStart_ = inboxEnd_ = 0;
  // Unread bytes move to the front only when the room from inboxStart_ to the end is too small.
  // With a 65536-byte inbox, start 65530 and 12 bytes needed, 6 remain, so the unread bytes move
  // to offset 0. A request larger than the buffer enlarges it.
  if (inbox_.size() - inboxStart_ < needed) {
    std::memmove(inbox_.data(), inbox_.data() + inboxStart_, inboxEnd_ - inboxStart_);
    inboxEnd_ -= inboxStart_;
    inboxStart_ = 0;
    if (inbox_.size() < needed) inbox_.resize(std::max(needed, InboxChunk));
  }
  while (inboxEnd_ - inboxStart_ < needed) {
    // The step above left room for `needed` bytes from inboxStart_, so this span is not empty
    // while bytes are lacking, and a read of 0 can only mean the end of the stream.
    const std::span<uint8_t> free = std::span(inbox_).subspan(inboxEnd_);
    const size_t got = packetLimit_ ? stream.ReadSomeUntil(free, *packetLimit_) : stream.ReadSome(free);
    if (got == 0) throw Error(ErrorKind::EndOfStream, "Kelvox closed the TCP connection.");
    inboxEnd_ += got;
  }
}

KelvoTransport::PacketLimit::PacketLimit(KelvoTransport& transport) : transport_(transport) {
  // One deadline covers all socket reads in the scope, so it does not start again with each chunk.
  // Scopes must not nest, as the end of the inner one would remove the limit for the outer.
  transport_.packetLimit_.emplace(*transport_.clock_, std::chrono::milliseconds(TimeoutMs));
}

KelvoTransport::PacketLimit::~PacketLimit() { transport_.packetLimit_.reset(); }

void KelvoTransport::ReadInto(std::span<uint8_t> out) {
  if (out.empty()) return;
  if (inbox_.empty()) inbox_.resize(InboxChunk);
  if (inboxEnd_ - inboxStart_ < out.size()) FillInbox(out.size());
  std::memcpy(out.data(), inbox_.data() + inboxStart_, out.size());
  inboxStart_ += out.size();
  // Decryption waits until bytes are handed out because one socket read can bring the last plain
  // bytes of the opening together with the first encrypted ones. Only bytes taken after encrypted_
  // is set are transformed.
  if (encrypted_) Transform(out, 0, "Kelvox packet decryption failed.");
}

std::vector<uint8_t> KelvoTransport::Read(int32_t size) {
  if (size < 0) throw Error(ErrorKind::Argument, fmt::format("Cannot read {0} bytes.", size));
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  ReadInto(bytes);
  return bytes;
}

uint8_t KelvoTransport::ReadByte() {
  uint8_t byte = 0;
  ReadInto(std::span(&byte, 1));
  return byte;
}

uint16_t KelvoTransport::ReadUInt16() {
  std::array<uint8_t, 2> bytes{};
  ReadInto(bytes);
  return Platform::ByteReader(bytes).U16(0);
}

int32_t KelvoTransport::ReadInt32() {
  std::array<uint8_t, 4> bytes{};
  ReadInto(bytes);
  return Platform::ByteReader(bytes).I32(0);
}

void KelvoTransport::Write(std::span<uint8_t> packet) {
  // The stream is fetched first, so a closed connection raises its own error before the packet is
  // altered.
  Platform::ByteStream& stream = Stream();
  if (encrypted_) Transform(packet, 1, "Kelvox packet encryption failed.");
  stream.WriteAll(packet);
}

void KelvoTransport::Expect(uint8_t expected) {
  const uint8_t received = ReadByte();
  if (received != expected) {
    throw Error(ErrorKind::InvalidData, fmt::format("Expected Kelvox packet {0}, received {1}.", expected, received));
  }
}

uint32_t KelvoTransport::ServerTime() const { return serverTick_ + serverClock_.ElapsedMs(); }

// Buffered bytes count as readable, since the socket may be silent while a packet waits in the
// inbox. True promises at least one byte or the end of the stream, not a whole packet.
bool KelvoTransport::CanRead() {
  if (inboxEnd_ > inboxStart_) return true;
  return Stream().PollReadable(std::chrono::milliseconds(0));
}

void KelvoTransport::ObserveServerTime(uint32_t time) {
  // The signed difference stays correct when the uint32 clock wraps. The estimate is only moved
  // back, and by less than 5 seconds: at an estimate of 10000, a time of 9950 gives -50 and is
  // taken, while 10020 and 5000 are ignored.
  const auto behind = static_cast<int32_t>(time - ServerTime());
  if (behind >= -4999 && behind <= -1) {
    serverTick_ = time;
    serverClock_.Restart();
  }
}

void KelvoTransport::ReplyHandshake() {
  // Without an earlier handshake to measure from, the reply relies on the server's delta and the
  // margin has no effect.
  HandshakeTiming fresh;
  ReplyHandshake(fresh, HandshakeBiasMarginMs);
}

// Expects the header to be consumed already. The body holds four bytes to echo, the server time
// and a delta.
void KelvoTransport::ReplyHandshake(HandshakeTiming& timing, uint32_t biasMargin) {
  std::array<uint8_t, HandshakeBodyBytes> body{};
  ReadInto(body);
  const Platform::ByteReader reader(body);
  const uint32_t serverTime = reader.U32(4);
  const uint32_t delta = reader.U32(8);

  // The first reply works from the delta: time 1000 and delta 40 set the local tick to 1040 and
  // send 1080.
  uint32_t half = delta;
  uint32_t offset = 2 * delta;
  if (timing.PreviousTime) {
    const uint32_t elapsed = serverTime - *timing.PreviousTime;
    // Later replies measure the gap between server times: 1000 then 1100 gives a round trip of
    // 100, so with margin 25 the tick becomes 1150 and 1175 is sent. A shorter previous gap is
    // preferred, which damps a single slow exchange. A server time that steps backwards wraps to a
    // huge gap and falls back to the delta.
    if (elapsed <= RoundTripLimitMs) {
      const uint32_t roundTrip = timing.PreviousRoundTrip ? std::min(elapsed, *timing.PreviousRoundTrip) : elapsed;
      timing.PreviousRoundTrip = elapsed;
      half = roundTrip / 2;
      // The subtracted margin is capped at the round trip, so a trip of 3 ms with margin 5 gives 0
      // and does not wrap.
      offset = roundTrip - std::min(roundTrip, biasMargin);
    }
  }
  timing.PreviousTime = serverTime;
  serverTick_ = serverTime + half;
  serverClock_.Restart();

  std::array<uint8_t, HandshakeReplyBytes> reply{};
  Platform::ByteWriter(reply)
      .U8(encrypted_ ? EncryptedHandshakeReply : Handshake)
      .Raw(reader.Slice(0, 4))
      .U32(serverTime + offset)
      .Zeros(4);
  Write(reply);
  ++handshakesAnswered_;
}

void KelvoTransport::Negotiate(uint8_t expectedPhase) {
  try {
    RunOpening(expectedPhase);
  } catch (...) {
    Dispose();
    throw;
  }
}

void KelvoTransport::RunOpening(uint8_t expectedPhase) {
  Expect(Phase);
  if (ReadByte() != HandshakePhase) throw Error(ErrorKind::InvalidData, "Expected the handshake phase.");

  Platform::Stopwatch opening(*clock_);
  opening.Restart();
  Expect(Handshake);
  HandshakeTiming timing;
  ReplyHandshake(timing, HandshakeBiasMarginMs);

  for (int answered = 0;;) {
    const uint8_t header = ReadByte();
    if (header == KeyAgreement) break;
    if (header != Handshake) {
      throw Error(ErrorKind::InvalidData, fmt::format("Expected Kelvox key negotiation, received packet {0}.", header));
    }
    // The count covers handshakes after the first, so 33 replies can be sent in all. Both limits
    // are tested only when another handshake arrives; key agreement ends the loop at any time.
    if (answered >= HandshakeRetryLimit || opening.ElapsedMs() >= static_cast<uint32_t>(HandshakeTimeoutMs)) {
      throw Error(ErrorKind::Timeout, "Serverul nu a confirmat sincronizarea conexiunii. Încearcă din nou.");
    }
    ReplyHandshake(timing, OpeningMargins[static_cast<size_t>(answered) % OpeningMargins.size()]);
    ++answered;
  }

  AgreeKeys();

  // This packet is the first one decrypted with the new keys.
  Expect(Phase);
  const uint8_t phase = ReadByte();
  if (phase != expectedPhase) {
    throw Error(ErrorKind::InvalidData, fmt::format("Expected encrypted phase {0}, received {1}.", expectedPhase, phase));
  }
}

// The server's sizes and public value come first, then the client's own value is prepared and
// sent. Both sizes must be 256, since the buffers and the message have fixed lengths.
void KelvoTransport::AgreeKeys() {
  constexpr auto keyBytes = static_cast<uint16_t>(KeyBytes);
  const uint16_t announcedAgreed = ReadUInt16();
  const uint16_t announcedSize = ReadUInt16();
  if (announcedAgreed != keyBytes || announcedSize != keyBytes) {
    throw Error(ErrorKind::InvalidData, "Unexpected Kelvox DH2 key size.");
  }
  std::array<uint8_t, KeyBytes> serverValue{};
  ReadInto(serverValue);

  std::array<uint8_t, KeyBytes> clientValue{};
  uint16_t agreed = 0;
  uint16_t size = keyBytes;
  const bool prepared = cipher_->Prepare(handle_->Get(), clientValue.data(), &agreed, &size) != 0 &&
                        agreed == keyBytes && size == keyBytes;
  if (!prepared || cipher_->Activate(handle_->Get(), keyBytes, serverValue.data(), keyBytes) == 0) {
    throw Error(ErrorKind::Io, "Kelvox DH2 key negotiation failed.");
  }

  std::array<uint8_t, 5 + KeyBytes> message{};
  Platform::ByteWriter(message).U8(KeyAgreement).U16(agreed).U16(size).Raw(clientValue);
  // The message goes out unencrypted, although the cipher is already activated, because the server
  // needs this value to derive its keys.
  Write(message);

  Expect(KeyComplete);
  std::array<uint8_t, 3> ignored{};
  ReadInto(ignored);
  // Set only after the whole completion packet is read; any earlier and its plain bytes would be
  // run through the cipher.
  encrypted_ = true;
}

}  // namespace Kelvox::Network
