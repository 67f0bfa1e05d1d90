#pragma once
// A ByteStream over memory: reads a fixed input (then reports a close), collects what is written.
// For benchmarks and fuzzing of the packet reader; not thread-safe.

#include <vector>

#include "platform/net/ByteStream.h"

namespace Kelvox::Platform {

class MemoryByteStream final : public ByteStream {
 public:
  explicit MemoryByteStream(std::vector<uint8_t> input = {}) : input_(std::move(input)) {}

  size_t ReadSome(std::span<uint8_t> out) override;
  void WriteAll(std::span<const uint8_t> bytes) override;
  bool PollReadable(std::chrono::milliseconds) override { return true; }
  void Close() override { closed_ = true; }

  // Starts reading the input again from its first byte.
  void Rewind() { position_ = 0; }
  void SetInput(std::vector<uint8_t> input) {
    input_ = std::move(input);
    position_ = 0;
  }
  size_t Remaining() const { return input_.size() - position_; }
  const std::vector<uint8_t>& Written() const { return written_; }
  void ClearWritten() { written_.clear(); }
  bool Closed() const { return closed_; }

 private:
  std::vector<uint8_t> input_;
  size_t position_ = 0;
  std::vector<uint8_t> written_;
  bool closed_ = false;
};

}  // namespace Kelvox::Platform
