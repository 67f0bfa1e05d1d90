/*
 * Reads copy from a fixed buffer and advance a position until it is used up and they return 0;
 * writes collect in a separate vector.
 */
#include "platform/net/MemoryByteStream.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

size_t MemoryByteStream::ReadSome(std::span<uint8_t> out) {
  if (closed_) throw Error(ErrorKind::Io, "The connection is closed.");
  const size_t count = std::min(out.size(), input_.size() - position_);
  // An empty span or vector may have a null data pointer, which memcpy must not be given even for
  // zero bytes.
  if (count > 0) std::memcpy(out.data(), input_.data() + position_, count);
  position_ += count;
  return count;
}

void MemoryByteStream::WriteAll(std::span<const uint8_t> bytes) {
  if (closed_) throw Error(ErrorKind::Io, "The connection is closed.");
  written_.insert(written_.end(), bytes.begin(), bytes.end());
}

}  // namespace Kelvox::Platform
