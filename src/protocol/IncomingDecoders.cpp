#include "protocol/IncomingDecoders.h"

#include <fmt/format.h>

#include <array>
#include <stdexcept>

namespace Kelvox::Network {

namespace {

using DecoderIndex = std::array<const IncomingDecoder*, 256>;

DecoderIndex BuildIndex() {
  DecoderIndex index{};
  for (const std::span<const IncomingDecoder> rows : {IncomingDecoders::WorldRows(), IncomingDecoders::FeatureRows()}) {
    for (const IncomingDecoder& row : rows) {
      // Two rows for one header would silently shadow a decoder; that is a build mistake, not input.
      if (index[row.Header] != nullptr) throw std::logic_error(fmt::format("Two decoders for packet {0}.", row.Header));
      index[row.Header] = &row;
    }
  }
  return index;
}

}  // namespace

const IncomingDecoder* IncomingDecoders::Find(uint8_t header) {
  static const DecoderIndex index = BuildIndex();
  return index[header];
}

}  // namespace Kelvox::Network
