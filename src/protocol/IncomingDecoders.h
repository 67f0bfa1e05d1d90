#pragma once
// The table of incoming game packets the world decoder understands: one row per header, with the name that
// errors and logs show and the function that turns the body into events. Headers without a row are dropped.

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/KelvoChannel.h"

namespace Kelvox::Network {

struct IncomingDecoder {
  using Decode = void (*)(std::span<const uint8_t> body, KelvoChannel::Receive receive);

  uint8_t Header = 0;
  const char* Name = "";
  Decode Run = nullptr;
};

class IncomingDecoders {
 public:
  // A character name field, as actor, party, ground-owner and whisper packets carry it.
  static constexpr size_t NameBytes = 25;

  // The row of a header, or null when the header has none.
  static const IncomingDecoder* Find(uint8_t header);

  // The rows of actors, the character and chat (KelvoChannel.World.cpp) and of the feature windows
  // (KelvoChannel.Features.cpp); no header appears twice.
  static std::span<const IncomingDecoder> WorldRows();
  static std::span<const IncomingDecoder> FeatureRows();
};

}  // namespace Kelvox::Network
