/*
 * Holds the reader's failure path, which reports the requested range and the buffer size, and the
 * float read, which reinterprets the bits U32 assembled.
 */
#include "platform/core/ByteReader.h"

#include <bit>
#include <fmt/format.h>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

void ByteReader::Outside(size_t offset, size_t length) const {
  throw Error(ErrorKind::Argument,
              fmt::format("Read of {0} bytes at offset {1} is outside the {2}-byte buffer.", length, offset, data_.size()));
}

float ByteReader::F32(size_t offset) const { return std::bit_cast<float>(U32(offset)); }

}  // namespace Kelvox::Platform
