#pragma once
// The cipher table of a stream that stays in clear, for the fuzzers that feed the readers plain server bytes:
// every entry point succeeds and none changes a byte; the transport only needs a handle to hold.

#include <cstdint>

#include "protocol/CipherLibrary.h"

namespace Kelvox::Fuzz {

inline const Network::CipherLibrary& ClearCipher() {
  static const Network::CipherLibrary table{
      .New = [] { return intptr_t{1}; },
      .Prepare = [](intptr_t, uint8_t*, uint16_t*, uint16_t*) { return int32_t{1}; },
      .Activate = [](intptr_t, uint16_t, const uint8_t*, uint16_t) { return int32_t{1}; },
      .Transform = [](intptr_t, uint8_t*, int32_t, int32_t) { return int32_t{1}; },
      .Free = [](intptr_t) {},
  };
  return table;
}

}  // namespace Kelvox::Fuzz
