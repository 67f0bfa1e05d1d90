#pragma once
// What the opening fuzzer runs on one input, shared with the corpus replay test. The harness plays the
// server's side of a connection's opening with a cipher handle of its own, over a stream in memory and a
// manual clock; the input chooses what it sends: the handshakes (ids, times, deltas and the delay before the
// next one), one header byte replaced, the announced sizes, the public value, the three ignored bytes, where
// the stream ends, how many bytes each read gets, and the bytes both sides send after the agreement.
//
// The harness predicts the outcome from its plan alone: the first fault in stream order fails the opening
// with its own error kind, or, when the stream ends before the byte that shows the fault, with end of stream.
// A valid opening completes in the expected phase, and then the bytes after it cross both ways unchanged and
// the stream ends where the server's ends. A failed opening closes the stream.

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "devserver/ServerCipher.h"
#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "platform/core/MonotonicClock.h"
#include "platform/net/ByteStream.h"
#include "protocol/KelvoTransport.h"

#include "FuzzInput.h"
#include "GroupCheck.h"

namespace Kelvox::Fuzz {

namespace Opening {

using Network::KelvoTransport;
using Platform::ErrorKind;

inline constexpr int MaxLoopHandshakes = 40;
inline constexpr size_t HandshakeBytes = 13;
inline constexpr size_t KeyMessageBytes = 5 + PublicValueBytes;
inline constexpr size_t MinBytesToTellKeysApart = 16;

// The header bytes a plan may replace, in stream order.
enum class Header : uint8_t { Phase, HandshakePhase, FirstHandshake, KeyAgreement, KeyComplete, EncryptedPhase,
                              ExpectedPhase, Count };

enum class ValueSource : uint8_t { Genuine, Raw, Negated, Changed, NearPrime, Count };

struct Handshake {
  uint32_t id = 0;
  uint32_t time = 0;
  uint32_t delta = 0;
  uint16_t delayMs = 0;  // the server's pause after the client's reply
};

struct Plan {
  uint8_t expectedPhase = KelvoTransport::GameLoginPhase;
  std::vector<Handshake> handshakes;  // the first, then those of the loop
  std::optional<Header> replaced;
  uint8_t replacement = 0;
  uint16_t agreed = 256;
  uint16_t size = 256;
  ValueSource source = ValueSource::Genuine;
  PublicValue raw{};
  uint8_t changedAt = 0;
  uint8_t changedMask = 0;
  int32_t primeOffset = 0;
  std::array<uint8_t, 3> ignored{};
  std::optional<size_t> cut;  // server bytes delivered at most
  size_t chunk = 0;           // bytes per read at most; 0 = all that is waiting
  std::vector<uint8_t> readPieces;
  std::vector<uint8_t> serverAfter;
  std::vector<uint8_t> clientAfter;

  size_t LoopHandshakes() const { return handshakes.size() - 1; }
  uint8_t HeaderByte(Header header, uint8_t normal) const { return replaced == header ? replacement : normal; }
};

inline Plan ReadPlan(std::span<const uint8_t> data) {
  FuzzInput input(data);
  Plan plan;
  const uint8_t flags = input.Byte();
  if ((flags & 0x01) != 0) plan.expectedPhase = KelvoTransport::AuthPhase;
  const bool cut = (flags & 0x02) != 0;
  const bool sizes = (flags & 0x04) != 0;
  const bool replace = (flags & 0x08) != 0;
  plan.source = static_cast<ValueSource>(((flags >> 4) & 0x07) % static_cast<uint8_t>(ValueSource::Count));
  const bool chunked = (flags & 0x80) != 0;

  plan.handshakes.resize(1 + input.Byte() % (MaxLoopHandshakes + 1));
  for (Handshake& handshake : plan.handshakes) {
    handshake = {.id = input.U32(), .time = input.U32(), .delta = input.U32(), .delayMs = input.U16()};
  }
  if (replace) {
    plan.replaced = static_cast<Header>(input.Byte() % static_cast<uint8_t>(Header::Count));
    plan.replacement = input.Byte();
    // A handshake header where the key agreement belongs would be one more handshake, not a wrong header.
    if (plan.replaced == Header::KeyAgreement && plan.replacement == KelvoTransport::Handshake) plan.replacement = 0;
  }
  if (sizes) {
    plan.agreed = input.U16();
    plan.size = input.U16();
  }
  switch (plan.source) {
    case ValueSource::Raw: {
      const std::span<const uint8_t> raw = input.Bytes(PublicValueBytes);
      std::copy(raw.begin(), raw.end(), plan.raw.begin());
      break;
    }
    case ValueSource::Changed:
      plan.changedAt = input.Byte();
      plan.changedMask = input.Byte();
      break;
    case ValueSource::NearPrime: {
      const uint8_t sign = input.Byte();
      plan.primeOffset = (sign & 1) != 0 ? -int32_t{input.U16()} : int32_t{input.U16()};
      break;
    }
    case ValueSource::Genuine:
    case ValueSource::Negated:
    case ValueSource::Count:
      break;
  }
  const std::span<const uint8_t> ignored = input.Bytes(plan.ignored.size());
  std::copy(ignored.begin(), ignored.end(), plan.ignored.begin());
  if (cut) plan.cut = input.U16();
  if (chunked) plan.chunk = size_t{input.Byte()} + 1;
  const std::span<const uint8_t> pieces = input.Bytes(input.Byte() % 8);
  plan.readPieces.assign(pieces.begin(), pieces.end());
  const uint16_t split = input.U16();
  const std::span<const uint8_t> rest = input.Rest();
  const size_t serverBytes = split % (rest.size() + 1);
  plan.serverAfter.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(serverBytes));
  plan.clientAfter.assign(rest.begin() + static_cast<std::ptrdiff_t>(serverBytes), rest.end());
  return plan;
}

// Where each part of the opening ends in the server's stream, when it is sent as planned.
struct Layout {
  static constexpr size_t FirstHandshakeHeader = 3;
  static size_t LoopHeaderEnd(size_t index) { return 2 + HandshakeBytes + HandshakeBytes * index + 1; }
  explicit Layout(const Plan& plan) : keyAgreement(2 + HandshakeBytes * plan.handshakes.size() + 1) {}
  size_t Sizes() const { return keyAgreement + 4; }
  size_t Value() const { return Sizes() + PublicValueBytes; }
  size_t KeyComplete() const { return Value() + 1; }
  size_t EncryptedPhase() const { return Value() + 5; }
  size_t ExpectedPhase() const { return Value() + 6; }

  size_t keyAgreement;
};

// What the opening must do: fail with `kind`, or complete (no kind). `keysDiffer` when the server's value was
// changed into another subgroup element: the client accepts it and agrees on other keys than the server's,
// so it fails on the garbled phase or, at worst, completes with a stream that does not carry bytes across.
struct Prediction {
  std::optional<ErrorKind> kind;
  bool keysDiffer = false;
};

inline Prediction Predict(const Plan& plan, bool valueInGroup, bool valueGenuine) {
  const Layout layout(plan);
  const size_t delivered = plan.cut.value_or(SIZE_MAX);
  // A fault shows once the transport has read through `end`; a stream that ends sooner ends the opening first.
  const auto fault = [&](size_t end, ErrorKind kind) {
    return Prediction{.kind = delivered < end ? ErrorKind::EndOfStream : kind};
  };
  const auto replaced = [&](Header header, uint8_t normal) { return plan.HeaderByte(header, normal) != normal; };

  if (replaced(Header::Phase, KelvoTransport::Phase)) return fault(1, ErrorKind::InvalidData);
  if (replaced(Header::HandshakePhase, 1)) return fault(2, ErrorKind::InvalidData);
  if (replaced(Header::FirstHandshake, KelvoTransport::Handshake))
    return fault(Layout::FirstHandshakeHeader, ErrorKind::InvalidData);
  uint64_t elapsedMs = 0;
  for (size_t index = 0; index < plan.LoopHandshakes(); ++index) {
    elapsedMs += plan.handshakes[index].delayMs;
    if (index >= static_cast<size_t>(KelvoTransport::HandshakeRetryLimit) ||
        elapsedMs >= static_cast<uint64_t>(KelvoTransport::HandshakeTimeoutMs))
      return fault(Layout::LoopHeaderEnd(index), ErrorKind::Timeout);
  }
  if (replaced(Header::KeyAgreement, KelvoTransport::KeyAgreement))
    return fault(layout.keyAgreement, ErrorKind::InvalidData);
  if (plan.agreed != KelvoTransport::KeyBytes || plan.size != KelvoTransport::KeyBytes)
    return fault(layout.Sizes(), ErrorKind::InvalidData);
  if (!valueInGroup) return fault(layout.Value(), ErrorKind::Io);
  if (replaced(Header::KeyComplete, KelvoTransport::KeyComplete))
    return fault(layout.KeyComplete(), ErrorKind::InvalidData);
  if (!valueGenuine) {
    Prediction prediction = fault(layout.EncryptedPhase(), ErrorKind::InvalidData);
    prediction.keysDiffer = prediction.kind != ErrorKind::EndOfStream;
    if (prediction.keysDiffer) prediction.kind.reset();
    return prediction;
  }
  if (replaced(Header::EncryptedPhase, KelvoTransport::Phase))
    return fault(layout.EncryptedPhase(), ErrorKind::InvalidData);
  if (replaced(Header::ExpectedPhase, plan.expectedPhase))
    return fault(layout.ExpectedPhase(), ErrorKind::InvalidData);
  if (delivered < layout.ExpectedPhase()) return Prediction{.kind = ErrorKind::EndOfStream};
  return {};
}

// The server: sends the planned opening a step at a time, each step once the client has answered the one
// before, and checks what the client sends. An empty queue reads as a close, so nothing ever waits.
class Peer {
 public:
  Peer(const Plan& plan, const Platform::ManualClock& clock) : plan_(plan), clock_(clock) {
    const Handshake& first = plan.handshakes.front();
    Platform::ByteWriter opening;
    opening.U8(plan.HeaderByte(Header::Phase, KelvoTransport::Phase)).U8(plan.HeaderByte(Header::HandshakePhase, 1));
    opening.U8(plan.HeaderByte(Header::FirstHandshake, KelvoTransport::Handshake));
    opening.U32(first.id).U32(first.time).U32(first.delta);
    Append(opening.Data(), false);
  }

  // The value the server announces, and whether it is its own genuine one and a subgroup element.
  void ChooseValue() {
    cipher_ = std::make_unique<DevServer::ServerCipher>();
    const PublicValue& genuine = cipher_->PublicValue();
    switch (plan_.source) {
      case ValueSource::Genuine:
      case ValueSource::Count:
        value_ = genuine;
        break;
      case ValueSource::Raw:
        value_ = plan_.raw;
        break;
      case ValueSource::Negated:
        value_ = GroupCheck::Instance().Negated(genuine);
        break;
      case ValueSource::Changed:
        value_ = genuine;
        value_[plan_.changedAt] ^= plan_.changedMask;
        break;
      case ValueSource::NearPrime:
        value_ = GroupCheck::Instance().NearPrime(plan_.primeOffset);
        break;
    }
    genuine_ = value_ == genuine;
    inGroup_ = genuine_ || GroupCheck::Instance().InSubgroup(value_);
  }

  size_t Read(std::span<uint8_t> out) {
    const size_t end = std::min(output_.size(), plan_.cut.value_or(SIZE_MAX));
    size_t count = std::min(out.size(), end - std::min(end, delivered_));
    if (plan_.chunk != 0) count = std::min(count, plan_.chunk);
    std::copy_n(output_.begin() + static_cast<std::ptrdiff_t>(delivered_), count, out.begin());
    delivered_ += count;
    return count;
  }

  void Receive(std::span<const uint8_t> bytes) {
    if (agreed_) {
      std::vector<uint8_t> clear(bytes.begin(), bytes.end());
      cipher_->Decrypt(clear);
      received_.insert(received_.end(), clear.begin(), clear.end());
    } else if (replies_ < plan_.handshakes.size()) {
      ReceiveReply(bytes);
    } else {
      ReceiveKeyMessage(bytes);
    }
  }

  void Close() { closed_ = true; }
  bool Closed() const { return closed_; }
  bool InGroup() const { return inGroup_; }
  bool Genuine() const { return genuine_; }
  const std::optional<std::string>& Violation() const { return violation_; }
  const std::vector<uint8_t>& Received() const { return received_; }

 private:
  void Append(std::span<const uint8_t> bytes, bool encrypted) {
    const size_t at = output_.size();
    output_.insert(output_.end(), bytes.begin(), bytes.end());
    if (encrypted) cipher_->Encrypt(std::span(output_).subspan(at));
  }

  void Violate(std::string what) {
    if (!violation_) violation_ = std::move(what);
  }

  void ReceiveReply(std::span<const uint8_t> bytes) {
    const Handshake& handshake = plan_.handshakes[replies_];
    Platform::ByteWriter id;
    id.U32(handshake.id);
    if (bytes.size() != HandshakeBytes || bytes[0] != KelvoTransport::Handshake ||
        !std::ranges::equal(bytes.subspan(1, 4), id.Data()) ||
        std::ranges::any_of(bytes.subspan(9), [](uint8_t byte) { return byte != 0; })) {
      return Violate(fmt::format("handshake reply {0} is malformed ({1} bytes)", replies_, bytes.size()));
    }
    clock_.Advance(std::chrono::milliseconds(handshake.delayMs));
    ++replies_;
    Platform::ByteWriter next;
    if (replies_ < plan_.handshakes.size()) {
      const Handshake& following = plan_.handshakes[replies_];
      next.U8(KelvoTransport::Handshake).U32(following.id).U32(following.time).U32(following.delta);
    } else {
      ChooseValue();
      next.U8(plan_.HeaderByte(Header::KeyAgreement, KelvoTransport::KeyAgreement)).U16(plan_.agreed).U16(plan_.size);
      next.Raw(value_);
    }
    Append(next.Data(), false);
  }

  void ReceiveKeyMessage(std::span<const uint8_t> bytes) {
    Platform::ByteWriter header;
    header.U8(KelvoTransport::KeyAgreement).U16(KelvoTransport::KeyBytes).U16(KelvoTransport::KeyBytes);
    if (bytes.size() != KeyMessageBytes || !std::ranges::equal(bytes.first(5), header.Data()))
      return Violate(fmt::format("the key message is malformed ({0} bytes)", bytes.size()));
    if (!cipher_->Activate(bytes.subspan(5))) return Violate("the server refused the client's public value");
    agreed_ = true;
    Platform::ByteWriter complete;
    complete.U8(plan_.HeaderByte(Header::KeyComplete, KelvoTransport::KeyComplete)).Raw(plan_.ignored);
    Append(complete.Data(), false);
    Platform::ByteWriter phase;
    phase.U8(plan_.HeaderByte(Header::EncryptedPhase, KelvoTransport::Phase));
    phase.U8(plan_.HeaderByte(Header::ExpectedPhase, plan_.expectedPhase)).Raw(plan_.serverAfter);
    Append(phase.Data(), true);
  }

  const Plan& plan_;
  const Platform::ManualClock& clock_;
  std::unique_ptr<DevServer::ServerCipher> cipher_;
  PublicValue value_{};
  bool genuine_ = true;
  bool inGroup_ = true;
  std::vector<uint8_t> output_;
  size_t delivered_ = 0;
  size_t replies_ = 0;
  bool agreed_ = false;
  bool closed_ = false;
  std::vector<uint8_t> received_;
  std::optional<std::string> violation_;
};

// The transport owns its stream; this one hands everything to the harness's peer, which outlives it.
class PeerStream final : public Platform::ByteStream {
 public:
  explicit PeerStream(Peer& peer) : peer_(&peer) {}
  size_t ReadSome(std::span<uint8_t> out) override { return peer_->Read(out); }
  void WriteAll(std::span<const uint8_t> bytes) override { peer_->Receive(bytes); }
  bool PollReadable(std::chrono::milliseconds) override { return true; }
  void Close() override { peer_->Close(); }

 private:
  Peer* peer_;
};

// After a completed opening: the client's bytes reach the server, the server's bytes arrive in pieces, and
// the stream ends where the server's does. nullopt when all of that holds.
inline std::optional<std::string> CrossAfterOpening(const Plan& plan, const Peer& peer, KelvoTransport& transport) {
  const Layout layout(plan);
  if (!transport.Encrypted()) return "the opening completed without encryption";
  std::vector<uint8_t> sent = plan.clientAfter;
  ForEachPiece(sent, plan.readPieces, [&](std::span<uint8_t> packet) { transport.Write(packet); });
  if (peer.Received() != plan.clientAfter) return "the client's bytes reached the server changed";

  const size_t sendable = plan.cut ? std::min(plan.serverAfter.size(), *plan.cut - layout.ExpectedPhase())
                                   : plan.serverAfter.size();
  std::vector<uint8_t> read(sendable);
  ForEachPiece(read, plan.readPieces, [&](std::span<uint8_t> piece) { transport.ReadInto(piece); });
  if (!std::ranges::equal(read, std::span(plan.serverAfter).first(sendable)))
    return "the server's bytes arrived changed";
  try {
    transport.ReadByte();
  } catch (const Platform::Error& error) {
    if (error.Kind() == ErrorKind::EndOfStream) return std::nullopt;
    return fmt::format("reading past the server's end raised {0}", error.TypeName());
  }
  return "the client read a byte the server never sent";
}

}  // namespace Opening

inline std::optional<std::string> CheckOpening(std::span<const uint8_t> data) {
  using namespace Opening;
  const Plan plan = ReadPlan(data);
  const Platform::ManualClock clock;
  Peer peer(plan, clock);
  std::optional<ErrorKind> failed;
  std::unique_ptr<KelvoTransport> transport;
  try {
    transport = std::make_unique<KelvoTransport>(std::make_unique<PeerStream>(peer), KelvoTransport::Native::Table(),
                                                 clock);
    transport->Negotiate(plan.expectedPhase);
  } catch (const Platform::Error& error) {
    failed = error.Kind();
  } catch (const std::exception& error) {
    return std::string("unexpected exception: ") + error.what();
  }
  if (peer.Violation()) return *peer.Violation();

  const Prediction prediction = Predict(plan, peer.InGroup(), peer.Genuine());
  if (failed) {
    if (!peer.Closed()) return "a failed opening left the stream open";
    if (prediction.keysDiffer) {
      const bool openingKind = *failed == ErrorKind::InvalidData || *failed == ErrorKind::EndOfStream;
      return openingKind ? std::nullopt : std::optional<std::string>("keys that differ failed as " +
                                                                     std::string(Platform::KindName(*failed)));
    }
    if (failed == prediction.kind) return std::nullopt;
    return fmt::format("the opening failed as {0} where the plan gives {1}", Platform::KindName(*failed),
                       prediction.kind ? Platform::KindName(*prediction.kind) : "success");
  }
  if (prediction.kind)
    return fmt::format("the opening completed where the plan gives {0}", Platform::KindName(*prediction.kind));
  std::optional<std::string> crossed;
  try {
    crossed = CrossAfterOpening(plan, peer, *transport);
  } catch (const Platform::Error& error) {
    crossed = fmt::format("after the opening: {0}: {1}", error.TypeName(), error.what());
  }
  if (!prediction.keysDiffer) return crossed;
  // Garbled phase bytes pass by chance once in 65,536; then the client's bytes must not cross, which only
  // means something when there are enough of them (the server's may be cut short).
  if (!crossed && plan.clientAfter.size() >= MinBytesToTellKeysApart)
    return "keys that differ carried bytes across";
  return std::nullopt;
}

}  // namespace Kelvox::Fuzz
