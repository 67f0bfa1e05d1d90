#pragma once
// Inflating gzip streams (one member, RFC 1952) held in memory. Both forms bound what they allocate: deflate grows
// data at most 1,032 times, so nothing larger than that of the input is ever reserved.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Kelvox::Platform {

// The most content a gzip stream of `compressedSize` bytes can hold.
size_t GzipInflatedBound(size_t compressedSize);

// The whole content, its checksum verified. A corrupt or truncated stream, or content longer than maxOutput,
// throws Error(InvalidData).
std::vector<uint8_t> GzipInflate(std::span<const uint8_t> gzip, size_t maxOutput);

// The first out.size() bytes of the content, written to `out`; the rest of the stream is not read (nor is its
// checksum). A stream that is corrupt before that point or ends sooner throws Error(InvalidData).
void GzipInflatePrefix(std::span<const uint8_t> gzip, std::span<uint8_t> out);

// A gzip stream of `content` at zlib's best compression; for the tools and tests that write packs and masks.
std::vector<uint8_t> GzipDeflate(std::span<const uint8_t> content);

}  // namespace Kelvox::Platform
