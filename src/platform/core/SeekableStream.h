#pragma once
// A readable byte source with a position that can be moved: a file, or a decrypting view over one. The asset-pack
// reader takes one of these and reads its blobs by position.

#include <cstddef>
#include <cstdint>
#include <span>

namespace Kelvox::Platform {

enum class SeekOrigin { Begin, Current, End };

class SeekableStream {
 public:
  virtual ~SeekableStream() = default;
  // Up to out.size() bytes from the position, which moves past them; 0 at or beyond the end.
  virtual size_t Read(std::span<uint8_t> out) = 0;
  // Moves the position and returns it. Positions past the end are allowed and read as the end.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  // Exactly out.size() bytes at `offset`, as one call: the position stays where it is, so readers on several
  // threads can share the stream. Error(EndOfStream) when the stream ends first, Error(Argument) for a negative
  // offset.
  virtual void ReadAt(int64_t offset, std::span<uint8_t> out) = 0;
  virtual int64_t Length() const = 0;
  virtual int64_t Position() const = 0;
  // Releases what the stream holds; later reads fail with Error(InvalidOperation). Idempotent.
  virtual void Dispose() = 0;
};

}  // namespace Kelvox::Platform
