#pragma once
// Reads and checks a pack's header and index from a stream: magic and version, an index inside the file and
// within bounds, every blob inside the file after the index, no overlaps, unique confined names. Anything else
// is Error(InvalidData) naming the reason.

#include <vector>

#include "platform/assets/PackFormat.h"
#include "platform/core/SeekableStream.h"

namespace Kelvox::Platform {

class PackIndex {
 public:
  static std::vector<PackFormat::Entry> Read(SeekableStream& stream, size_t readBuffer);
};

}  // namespace Kelvox::Platform
