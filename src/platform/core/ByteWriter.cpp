/*
 * Appends every value through Reserve, which claims the next bytes of either the fixed span or the
 * owned vector and advances size_; the callers then fill the span they get back.
 */
#include "platform/core/ByteWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fmt/format.h>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

std::span<uint8_t> ByteWriter::Reserve(size_t count) {
  if (isFixed_) {
    // size_ never exceeds the span, so the subtraction cannot wrap; the throw comes before size_
    // moves, leaving the writer as it was.
    if (count > fixed_.size() - size_) {
      throw Error(ErrorKind::Argument,
                  fmt::format("Write of {0} bytes at offset {1} is outside the {2}-byte buffer.", count, size_, fixed_.size()));
    }
    std::span<uint8_t> out = fixed_.subspan(size_, count);
    size_ += count;
    return out;
  }
  // Compared before adding: size_ + count could wrap and shrink the buffer under the write.
  if (count > owned_.max_size() - size_) {
    throw Error(ErrorKind::Argument, fmt::format("Write of {0} bytes at offset {1} is too large.", count, size_));
  }
  // Growing may move the buffer, so a span from an earlier Reserve or Data() must not be used
  // after this.
  owned_.resize(size_ + count);
  std::span<uint8_t> out = std::span<uint8_t>(owned_).subspan(size_, count);
  size_ += count;
  return out;
}

ByteWriter& ByteWriter::F32(float value) { return U32(std::bit_cast<uint32_t>(value)); }

ByteWriter& ByteWriter::Raw(std::span<const uint8_t> bytes) {
  // An empty span may hold a null pointer, which memcpy must not be given.
  if (bytes.empty()) return *this;
  std::span<uint8_t> out = Reserve(bytes.size());
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return *this;
}

ByteWriter& ByteWriter::Text(std::string_view bytes) {
  return Raw(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

ByteWriter& ByteWriter::Field(std::span<const uint8_t> bytes, size_t width) {
  // Five bytes in a width of 8 are followed by three zeros; ten bytes are cut to 8 and no zeros
  // follow.
  const size_t kept = std::min(bytes.size(), width);
  Raw(bytes.first(kept));
  return Zeros(width - kept);
}

ByteWriter& ByteWriter::Field(std::string_view bytes, size_t width) {
  return Field(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), width);
}

ByteWriter& ByteWriter::Zeros(size_t count) {
  if (count == 0) return *this;
  std::span<uint8_t> out = Reserve(count);
  std::fill(out.begin(), out.end(), uint8_t{0});
  return *this;
}

std::vector<uint8_t> ByteWriter::Take() {
  if (isFixed_) return {fixed_.begin(), fixed_.begin() + static_cast<std::ptrdiff_t>(size_)};
  // Reset along with the buffer, so the next write starts a new packet at offset 0.
  size_ = 0;
  return std::move(owned_);
}

}  // namespace Kelvox::Platform
