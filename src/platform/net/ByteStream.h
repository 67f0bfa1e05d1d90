#pragma once
// A connected, ordered byte stream (a TCP socket, or memory in tests and benchmarks).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/MonotonicClock.h"

namespace Kelvox::Platform {

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Blocks until at least one byte arrived and returns how many were stored; 0 means the peer closed.
  // A read that waits past the stream's time-out is Error(Io); a cancelled wait is Error(Cancelled).
  virtual size_t ReadSome(std::span<uint8_t> out) = 0;
  // The same, but a wait also ends at `limit` if that comes first, with the time-out's Error(Io). Streams that
  // never wait (memory) need not override it.
  virtual size_t ReadSomeUntil(std::span<uint8_t> out, const Deadline& limit) {
    static_cast<void>(limit);
    return ReadSome(out);
  }
  // Sends every byte, or raises Error(Io).
  virtual void WriteAll(std::span<const uint8_t> bytes) = 0;
  // True when bytes are waiting, or when the peer has closed (the next read reports the close).
  virtual bool PollReadable(std::chrono::milliseconds wait) = 0;
  virtual void Close() = 0;
};

}  // namespace Kelvox::Platform
