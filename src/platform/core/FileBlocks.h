#pragma once
// A whole file handed out block by block, for hashing: straight from a read-only mapping where the file maps, so
// no byte is copied on the way, else through reads into one buffer (an address space too small for the file, a
// file system that cannot map).

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/FunctionRef.h"

namespace Kelvox::Platform {

class FileStream;

class FileBlocks {
 public:
  // Calls `each` with the bytes of `file` from its start to the length it had when opened, in order, in blocks of
  // `blockBytes` (the last one may be shorter). What `each` throws ends the walk; a read failure is Error(Io).
  static void ForEach(FileStream& file, size_t blockBytes, FunctionRef<void(std::span<const uint8_t>)> each);
};

}  // namespace Kelvox::Platform
