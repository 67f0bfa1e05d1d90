/*
 * Feeds the bytes to zlib piece by piece, carrying the running checksum from one call to the next.
 */
#include "platform/assets/Crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace Kelvox::Platform {

uint32_t Crc32(std::string_view bytes) {
  // With a null buffer zlib returns its start value, 0, which is also the result for empty input.
  uLong crc = ::crc32(0L, Z_NULL, 0);
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
  // zlib takes at most a uInt per call.
  for (size_t left = bytes.size(); left > 0;) {
    const auto chunk = static_cast<uInt>(std::min<size_t>(left, std::numeric_limits<uInt>::max()));
    crc = ::crc32(crc, data, chunk);
    data += chunk;
    left -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace Kelvox::Platform
