#pragma once
// What the cipher peer fuzzer runs on one input, shared with the corpus replay test. The input chooses a peer
// value (raw bytes, a small number, a number near p, or the public value of a second handle of the library,
// as it is, negated or with one byte changed), the sizes passed with it, the role of the handle under test and
// whether it was prepared. The library must accept the value exactly when the harness's own check says it is
// a subgroup element; with a second handle's own value, the rest of the input is sent both ways in pieces of
// fuzzed lengths and must arrive unchanged.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cipher/KelvoxCipher.h"

#include "FuzzInput.h"
#include "GroupCheck.h"

namespace Kelvox::Fuzz {

namespace CipherPeer {

enum class Source : uint8_t { Raw, Small, NearPrime, Genuine, Negated, Changed, Count };

// A handle of the library, freed at the end of the input.
class Handle {
 public:
  explicit Handle(bool server) : value_(server ? kv_cipher_new_server() : kv_cipher_new()) {}
  ~Handle() { kv_cipher_free(value_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool Valid() const { return value_ != 0 && value_ != -1; }
  intptr_t Get() const { return value_; }
  bool Prepare(PublicValue& out) const {
    uint16_t agreed = 0;
    uint16_t size = PublicValueBytes;
    return kv_cipher_prepare(value_, out.data(), &agreed, &size) == 1 && agreed == PublicValueBytes &&
           size == PublicValueBytes;
  }
  bool Activate(std::span<const uint8_t, PublicValueBytes> peer) const {
    return kv_cipher_activate(value_, PublicValueBytes, peer.data(), PublicValueBytes) == 1;
  }
  bool Active() const {
    uint8_t probe = 0;
    return kv_cipher_transform(value_, &probe, 0, 1) == 1;
  }
  // Transforms `bytes` in place in pieces of the given lengths.
  bool Transform(std::span<uint8_t> bytes, std::span<const uint8_t> lengths, bool outgoing) const {
    bool ok = true;
    ForEachPiece(bytes, lengths, [&](std::span<uint8_t> piece) {
      ok = ok && kv_cipher_transform(value_, piece.data(), static_cast<int32_t>(piece.size()), outgoing ? 1 : 0) == 1;
    });
    return ok;
  }

 private:
  intptr_t value_;
};

// Sends `message` from one handle to the other, each cutting it its own way; nullopt when it arrives unchanged.
inline std::optional<std::string> Send(const Handle& from, const Handle& to, std::span<const uint8_t> message,
                                       std::span<const uint8_t> fromPieces, std::span<const uint8_t> toPieces) {
  std::vector<uint8_t> bytes(message.begin(), message.end());
  if (!from.Transform(bytes, fromPieces, true) || !to.Transform(bytes, toPieces, false))
    return "an active handle refused to transform";
  if (!std::ranges::equal(bytes, message)) return "the two sides of an agreement disagree";
  return std::nullopt;
}

}  // namespace CipherPeer

inline std::optional<std::string> CheckCipherPeer(std::span<const uint8_t> data) {
  using namespace CipherPeer;
  const GroupCheck& group = GroupCheck::Instance();
  FuzzInput input(data);
  const uint8_t flags = input.Byte();
  const auto source = static_cast<Source>((flags & 0x0F) % static_cast<uint8_t>(Source::Count));
  const bool server = (flags & 0x10) != 0;
  const bool prepared = (flags & 0x20) == 0;
  const bool fuzzedSizes = (flags & 0x40) != 0;
  const bool below = (flags & 0x80) != 0;

  const Handle handle(server);
  if (!handle.Valid()) return "the library could not make a handle";
  PublicValue own{};
  if (prepared && !handle.Prepare(own)) return "prepare failed on a new handle";

  // The second handle plays the other role; its value is a genuine element the library made itself.
  std::optional<Handle> peer;
  PublicValue genuine{};
  PublicValue value{};
  switch (source) {
    case Source::Raw: {
      const std::span<const uint8_t> raw = input.Bytes(PublicValueBytes);
      std::copy(raw.begin(), raw.end(), value.begin());
      break;
    }
    case Source::Small: {
      const uint16_t number = input.U16();
      value[PublicValueBytes - 2] = static_cast<uint8_t>(number >> 8);
      value[PublicValueBytes - 1] = static_cast<uint8_t>(number);
      break;
    }
    case Source::NearPrime: {
      const int32_t offset = input.U16();
      value = group.NearPrime(below ? -offset : offset);
      break;
    }
    case Source::Genuine:
    case Source::Negated:
    case Source::Changed:
      peer.emplace(!server);
      if (!peer->Valid() || !peer->Prepare(genuine)) return "the second handle could not make its value";
      value = source == Source::Negated ? group.Negated(genuine) : genuine;
      if (source == Source::Changed) value[input.Byte()] ^= input.Byte();
      break;
    case Source::Count:
      break;
  }

  uint16_t agreed = PublicValueBytes;
  uint16_t size = PublicValueBytes;
  if (fuzzedSizes) {
    agreed = input.U16();
    size = input.U16();
  }
  // Exactly `size` bytes, so a library that read more than it was told would leave the buffer.
  std::vector<uint8_t> passed(size, 0);
  std::copy_n(value.begin(), std::min<size_t>(size, value.size()), passed.begin());

  const bool element = group.InSubgroup(value);
  const bool expected = prepared && agreed == PublicValueBytes && size == PublicValueBytes && element;
  const bool accepted = kv_cipher_activate(handle.Get(), agreed, passed.data(), size) == 1;
  if (accepted != expected) {
    return std::string(accepted ? "accepted" : "refused") + " a value the harness " +
           (expected ? "accepts" : "refuses") + (element ? " (a subgroup element)" : " (not a subgroup element)");
  }
  if (accepted != handle.Active()) return "the handle's state does not follow its activation";
  if (accepted && handle.Activate(value)) return "a handle activated twice";
  if (!peer || !prepared) return std::nullopt;

  if (!accepted) {
    // A refused value left the handle as it was: the genuine one still completes the agreement.
    if (!handle.Activate(genuine)) return "a refusal spoiled the handle";
  } else if (value != genuine) {
    return std::nullopt;  // agreed on another element, so on other keys than the second handle's
  }
  if (!peer->Activate(own)) return "the second handle refused a genuine value";

  const std::span<const uint8_t> ownPieces = input.Bytes(input.Byte() % 8);
  const std::span<const uint8_t> peerPieces = input.Bytes(input.Byte() % 8);
  const std::span<const uint8_t> rest = input.Rest();
  const std::span<const uint8_t> forth = rest.first(rest.size() / 2);
  const std::span<const uint8_t> back = rest.subspan(rest.size() / 2);
  if (auto broken = Send(handle, *peer, forth, ownPieces, peerPieces)) return broken;
  return Send(*peer, handle, back, peerPieces, ownPieces);
}

}  // namespace Kelvox::Fuzz
