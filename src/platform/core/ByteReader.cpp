#include "platform/core/ByteReader.h"

#include <bit>
#include <fmt/format.h>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

Bytes ByteReader::Checked(size_t offset, size_t length) const {
  // Written so that no sum can wrap: offset is compared first, then the room left after it.
  if (offset > data_.size() || length > data_.size() - offset) {
    throw Error(ErrorKind::Argument,
                fmt::format("Read of {0} bytes at offset {1} is outside the {2}-byte buffer.", length, offset, data_.size()));
  }
  return data_.subspan(offset, length);
}

float ByteReader::F32(size_t offset) const { return std::bit_cast<float>(U32(offset)); }

}  // namespace Kelvox::Platform
