#pragma once
// Reads a fuzzer's input as a stream of choices. Past the end every choice reads as zero, so a short input is
// still a whole plan, with the default of each choice it did not reach.

#include <algorithm>
#include <cstdint>
#include <span>

namespace Kelvox::Fuzz {

class FuzzInput {
 public:
  explicit FuzzInput(std::span<const uint8_t> data) : data_(data) {}

  uint8_t Byte() { return position_ < data_.size() ? data_[position_++] : 0; }
  // Little-endian. The low part is read in a statement of its own: two reads in one expression run in no fixed
  // order, and a compiler may then take the bytes the other way round.
  uint16_t U16() {
    const uint8_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | (static_cast<uint32_t>(U16()) << 16);
  }
  // Up to `count` bytes, fewer when the input ends first.
  std::span<const uint8_t> Bytes(size_t count) {
    const size_t taken = std::min(count, data_.size() - position_);
    const std::span<const uint8_t> bytes = data_.subspan(position_, taken);
    position_ += taken;
    return bytes;
  }
  std::span<const uint8_t> Rest() { return Bytes(data_.size() - position_); }

 private:
  std::span<const uint8_t> data_;
  size_t position_ = 0;
};

// Cuts `bytes` into pieces whose lengths cycle through `lengths` (1 to 256 each; every piece at least one byte).
template <class Piece>
void ForEachPiece(std::span<uint8_t> bytes, std::span<const uint8_t> lengths, Piece&& piece) {
  size_t next = 0;
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = lengths.empty() ? bytes.size() : size_t{lengths[next++ % lengths.size()]} + 1;
    const size_t taken = std::min(length, bytes.size() - at);
    piece(bytes.subspan(at, taken));
    at += taken;
  }
}

}  // namespace Kelvox::Fuzz
