#pragma once
// A ByteStream over a connected non-blocking socket. Every wait polls in short slices so that the injected
// clock decides the time-out and a cancel flag is seen promptly.

#include <atomic>
#include <chrono>

#include "platform/core/MonotonicClock.h"
#include "platform/net/ByteStream.h"

namespace Kelvox::Platform {

class SocketStream final : public ByteStream {
 public:
  static constexpr std::chrono::milliseconds PollSlice{50};

  // Takes ownership of `fd`, which must be connected; it is made non-blocking.
  SocketStream(int fd, std::chrono::milliseconds ioTimeout, const MonotonicClock& clock,
               const std::atomic<bool>* cancel = nullptr);
  ~SocketStream() override;
  SocketStream(const SocketStream&) = delete;
  SocketStream& operator=(const SocketStream&) = delete;

  size_t ReadSome(std::span<uint8_t> out) override;
  size_t ReadSomeUntil(std::span<uint8_t> out, const Deadline& limit) override;
  void WriteAll(std::span<const uint8_t> bytes) override;
  bool PollReadable(std::chrono::milliseconds wait) override;
  void Close() override;

  // Waits for `events` on `fd` until `deadline`, in slices; false when the deadline passed first.
  static bool WaitFor(int fd, short events, const Deadline& deadline, const std::atomic<bool>* cancel);

 private:
  size_t ReadWithin(std::span<uint8_t> out, const Deadline& deadline);

  int fd_;
  std::chrono::milliseconds ioTimeout_;
  const MonotonicClock* clock_;
  const std::atomic<bool>* cancel_;
};

}  // namespace Kelvox::Platform
