#pragma once
// Little-endian packet builder. Grows its own buffer, or fills a caller's fixed span (for packets that hold
// secrets and must live in wiped memory); writing past a fixed span raises Error(Argument).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Kelvox::Platform {

class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(std::span<uint8_t> fixed) : fixed_(fixed), isFixed_(true) {}

  ByteWriter& U8(uint8_t value) { return Little(value, 1); }
  ByteWriter& I8(int8_t value) { return Little(static_cast<uint8_t>(value), 1); }
  ByteWriter& U16(uint16_t value) { return Little(value, 2); }
  ByteWriter& I16(int16_t value) { return Little(static_cast<uint16_t>(value), 2); }
  ByteWriter& U32(uint32_t value) { return Little(value, 4); }
  ByteWriter& I32(int32_t value) { return Little(static_cast<uint32_t>(value), 4); }
  ByteWriter& U64(uint64_t value) { return Little(value, 8); }
  ByteWriter& I64(int64_t value) { return Little(static_cast<uint64_t>(value), 8); }
  ByteWriter& F32(float value);
  ByteWriter& Raw(std::span<const uint8_t> bytes);
  ByteWriter& Text(std::string_view bytes);
  // A fixed-width field: the bytes cut to `width`, NUL-padded to it.
  ByteWriter& Field(std::span<const uint8_t> bytes, size_t width);
  ByteWriter& Field(std::string_view bytes, size_t width);
  ByteWriter& Zeros(size_t count);

  size_t Size() const { return size_; }
  std::span<const uint8_t> Data() const { return isFixed_ ? fixed_.first(size_) : std::span<const uint8_t>(owned_); }
  // The grown buffer, moved out (a fixed writer returns a copy of what it wrote).
  std::vector<uint8_t> Take();

 private:
  std::span<uint8_t> Reserve(size_t count);
  ByteWriter& Little(uint64_t value, size_t width) {
    std::span<uint8_t> out = Reserve(width);
    for (size_t i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
    return *this;
  }

  std::vector<uint8_t> owned_;
  std::span<uint8_t> fixed_;
  size_t size_ = 0;
  bool isFixed_ = false;
};

}  // namespace Kelvox::Platform
