#include "platform/core/FileBlocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/core/Error.h"
#include "platform/core/FileStream.h"

namespace Kelvox::Platform {

namespace {

// Unmaps on every way out of the walk.
class Mapping {
 public:
  Mapping(void* address, size_t length) : address_(address), length_(length) {}
  ~Mapping() { ::munmap(address_, length_); }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  std::span<const uint8_t> Bytes() const { return {static_cast<const uint8_t*>(address_), length_}; }

 private:
  void* address_;
  size_t length_;
};

std::unique_ptr<Mapping> Map(int descriptor, int64_t length) {
  if (length <= 0 || static_cast<uint64_t>(length) > SIZE_MAX) return nullptr;
  const auto bytes = static_cast<size_t>(length);
  void* address = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, descriptor, 0);
  if (address == MAP_FAILED) return nullptr;
  // The walk goes from start to end once: read ahead for it. Only advice.
  ::madvise(address, bytes, MADV_SEQUENTIAL);
  return std::make_unique<Mapping>(address, bytes);
}

}  // namespace

void FileBlocks::ForEach(FileStream& file, size_t blockBytes, FunctionRef<void(std::span<const uint8_t>)> each) {
  if (blockBytes == 0) throw Error(ErrorKind::Argument, "A file block has at least one byte.");
  file.RequireOpen();
  if (const std::unique_ptr<Mapping> mapping = Map(file.descriptor_, file.Length())) {
    const std::span<const uint8_t> bytes = mapping->Bytes();
    for (size_t at = 0; at < bytes.size(); at += blockBytes) {
      each(bytes.subspan(at, std::min(blockBytes, bytes.size() - at)));
    }
    return;
  }
  // A file that shrank since it was opened ends early here, as any read loop sees it.
  const auto block = std::make_unique_for_overwrite<uint8_t[]>(blockBytes);
  for (int64_t at = 0; at < file.Length();) {
    const auto want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(blockBytes), file.Length() - at));
    const size_t got = file.ReadSomeAt(at, {block.get(), want});
    if (got == 0) return;
    each({block.get(), got});
    at += static_cast<int64_t>(got);
  }
}

}  // namespace Kelvox::Platform
