/*
 * Checks that ForEach passes a file to its callback as consecutive blocks that together equal the
 * content, whatever the stream's position, and leaves that position alone.
 */
#include "platform/core/FileBlocks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/core/FileStream.h"
#include "support/TestPaths.h"

namespace Kelvox::Platform {
namespace {

constexpr size_t kBlock = 1000;  // not a page: blocks start in the middle of mapped pages

TEST(FileBlocksTest, HandsOutTheWholeFileInFullBlocksAndOneShortLast) {
  Testing::TemporaryFolder folder;
  for (const size_t length : {size_t{0}, size_t{1}, kBlock - 1, kBlock, kBlock + 1, 9 * kBlock + 7, size_t{70000}}) {
    SCOPED_TRACE(length);
    std::string bytes(length, '\0');
    // The i / 251 term keeps the bytes from repeating every 256, so misplaced data shows.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 131 + i / 251);
    const auto path = folder.Path() / ("file" + std::to_string(length));
    std::ofstream(path, std::ios::binary) << bytes;
    const auto file = FileStream::OpenRead(path);
    file->Seek(3, SeekOrigin::Begin);

    std::string seen;
    std::vector<size_t> sizes;
    FileBlocks::ForEach(*file, kBlock, [&](std::span<const uint8_t> block) {
      seen.append(reinterpret_cast<const char*>(block.data()), block.size());
      sizes.push_back(block.size());
    });
    EXPECT_EQ(seen, bytes) << "from the start, whatever the position";
    // This is the length divided by the block size, rounded up: 1001 bytes give 2 blocks, and an
    // empty file gives 0 calls.
    EXPECT_EQ(sizes.size(), (length + kBlock - 1) / kBlock);
    // Writing i + 1 < size() avoids the unsigned wrap of size() - 1 when there are no blocks.
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], kBlock);
    EXPECT_EQ(file->Position(), 3);
  }
}

}  // namespace
}  // namespace Kelvox::Platform
