#pragma once
// Runs the world decoder on one header and body and keeps what it handed out, and compares events field by
// field (records by content), so a test can state the whole expected event list of a packet.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "protocol/KelvoChannel.h"

namespace Kelvox::Testing {

using Network::WorldEvent;
using Network::WorldKind;

// What one decoding call produced: its events in order, and its failure when it raised one.
struct Decoded {
  std::vector<WorldEvent> events{};
  std::optional<Platform::ErrorKind> failureKind{};
  std::string failure{};
};

template <class Decoder>
Decoded Capture(Decoder&& decode) {
  Decoded decoded;
  try {
    decode([&](const WorldEvent& event) { decoded.events.push_back(event); });
  } catch (const Platform::Error& error) {
    decoded.failureKind = error.Kind();
    decoded.failure = error.what();
  }
  return decoded;
}

inline Decoded Dispatch(uint8_t header, std::span<const uint8_t> body) {
  return Capture([&](auto receive) { Network::KelvoChannel::Dispatch(header, body, receive); });
}

// The first field in which two events differ, or empty when they agree on every field.
std::string EventDifference(const WorldEvent& actual, const WorldEvent& expected);

// Success when `actual` holds exactly `expected`, in order.
::testing::AssertionResult SameEvents(const std::vector<WorldEvent>& actual, const std::vector<WorldEvent>& expected);

// Success when the call delivered `events` and then failed with `kind` and exactly `message`.
::testing::AssertionResult FailedWith(const Decoded& decoded, Platform::ErrorKind kind, const std::string& message,
                                      size_t events = 0);

// The 33-byte wire form of item details: three int32 sockets, then seven (uint8 type, int16 value).
inline Platform::ByteWriter& WriteDetails(Platform::ByteWriter& out, const Network::ItemDetails& details) {
  for (const int32_t socket : details.Sockets) out.I32(socket);
  for (const Network::ItemAttribute& attribute : details.Attributes) {
    out.U8(static_cast<uint8_t>(attribute.Type)).I16(static_cast<int16_t>(attribute.Value));
  }
  return out;
}

template <class T>
std::shared_ptr<const T> Share(T value) {
  return std::make_shared<const T>(std::move(value));
}

}  // namespace Kelvox::Testing
