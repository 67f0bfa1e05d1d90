#pragma once
// Bounds-checked little-endian reads at an offset of a byte span. The only way decoders touch outside bytes:
// a read that would pass the end raises Error(Argument) instead of reading out of bounds.

#include <cstddef>
#include <cstdint>
#include <span>

namespace Kelvox::Platform {

using Bytes = std::span<const uint8_t>;

class ByteReader {
 public:
  explicit ByteReader(Bytes data) : data_(data) {}

  size_t Size() const { return data_.size(); }
  Bytes Data() const { return data_; }

  uint8_t U8(size_t offset) const { return Checked(offset, 1)[0]; }
  int8_t I8(size_t offset) const { return static_cast<int8_t>(U8(offset)); }
  uint16_t U16(size_t offset) const { return static_cast<uint16_t>(Little(offset, 2)); }
  int16_t I16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  uint32_t U32(size_t offset) const { return static_cast<uint32_t>(Little(offset, 4)); }
  int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
  uint64_t U64(size_t offset) const { return Little(offset, 8); }
  int64_t I64(size_t offset) const { return static_cast<int64_t>(U64(offset)); }
  float F32(size_t offset) const;
  // `length` bytes from `offset`; the whole range must lie inside the data.
  Bytes Slice(size_t offset, size_t length) const { return Checked(offset, length); }
  // Everything from `offset` to the end (empty at the end itself).
  Bytes From(size_t offset) const { return Checked(offset, offset <= data_.size() ? data_.size() - offset : 1); }

 private:
  // Inline so that a read of a fixed width compiles to one bounds test and one load; only the failure is out of
  // line. Written so that no sum can wrap: offset is compared first, then the room left after it.
  Bytes Checked(size_t offset, size_t length) const {
    if (offset > data_.size() || length > data_.size() - offset) [[unlikely]] {
      Outside(offset, length);
    }
    return data_.subspan(offset, length);
  }
  [[noreturn]] void Outside(size_t offset, size_t length) const;
  uint64_t Little(size_t offset, size_t width) const {
    const Bytes bytes = Checked(offset, width);
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
  }

  Bytes data_;
};

}  // namespace Kelvox::Platform
