#pragma once
// The asset pack file, little-endian: magic "KVXPACK1", uint32 version, uint32 entry count, uint64 index length,
// the index, then the blobs. An index entry is a name (uint16 length, UTF-8), a type tag (uint8 length), uint64
// offset and length of its blob in the file, and the blob's CRC-32 (zlib). Text blobs are raw, the rest JSON.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Kelvox::Platform::PackFormat {

constexpr std::string_view kMagic = "KVXPACK1";
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 8;
// Name length, tag length, offset, length, CRC, with empty name and tag.
constexpr size_t kMinEntryBytes = 2 + 1 + 8 + 8 + 4;
// Twenty thousand entries take about a megabyte; an index beyond this is not a pack of ours.
constexpr uint64_t kMaxIndexBytes = 64ull << 20;

struct Entry {
  std::string name;
  std::string tag;
  uint64_t offset = 0;
  uint64_t length = 0;
  uint32_t crc = 0;
};

}  // namespace Kelvox::Platform::PackFormat
