#pragma once
// zlib's CRC-32, the checksum of pack blobs.

#include <cstdint>
#include <string_view>

namespace Kelvox::Platform {

uint32_t Crc32(std::string_view bytes);

}  // namespace Kelvox::Platform
