/*
 * Checks the two ways of inflating gzip data. GzipInflate returns the whole content and treats its
 * second argument as an upper limit, while GzipInflatePrefix fills the given buffer and stops
 * there. Damaged or oversized input has to end in an InvalidData error from both.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Gzip.h"

namespace Kelvox::Platform::Testing {
namespace {

std::vector<uint8_t> Gzip(const std::vector<uint8_t>& content) { return GzipDeflate(content); }

std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> content(size);
  // The values wrap from 255 to 0, so the content repeats every 256 bytes.
  std::iota(content.begin(), content.end(), uint8_t{0});
  return content;
}

void ExpectInvalid(const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::InvalidData) << error.what();
  }
}

TEST(GzipTest, InflatesWholeStreamsUpToTheirBound) {
  const auto content = Counting(100000);
  const auto gzip = Gzip(content);
  EXPECT_EQ(GzipInflate(gzip, content.size()), content);
  EXPECT_EQ(GzipInflate(gzip, 1 << 30), content);
  EXPECT_TRUE(GzipInflate(Gzip({}), 0).empty());
  // A limit one byte too small is an error, not a shortened result.
  ExpectInvalid([&] { GzipInflate(gzip, content.size() - 1); });
}

TEST(GzipTest, APrefixStopsAtItsLengthAndIgnoresTheRest) {
  const auto content = Counting(70000);
  auto gzip = Gzip(content);
  std::vector<uint8_t> prefix(50000);
  GzipInflatePrefix(gzip, prefix);
  EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), content.begin()));
  std::vector<uint8_t> all(content.size());
  GzipInflatePrefix(gzip, all);
  EXPECT_EQ(all, content);
  // A damaged checksum past the prefix is never read.
  gzip[gzip.size() - 6] ^= 0xff;
  GzipInflatePrefix(gzip, prefix);
  // A gzip stream ends with four bytes of CRC-32 and four of length, so index size - 6 lies in the
  // checksum. Inflating everything reads that far and notices the damage.
  ExpectInvalid([&] { GzipInflate(gzip, content.size()); });
}

TEST(GzipTest, BadStreamsAreInvalidData) {
  const auto content = Counting(4096);
  const auto gzip = Gzip(content);
  std::vector<uint8_t> out(content.size());
  const std::vector<uint8_t> truncated(gzip.begin(), gzip.begin() + static_cast<ptrdiff_t>(gzip.size() / 2));
  std::vector<uint8_t> corrupt = gzip;
  corrupt[0] = 0x1e;  // not the gzip magic
  std::vector<uint8_t> garbled = gzip;
  // The basic gzip header takes 10 bytes, so this leaves it intact and spoils the compressed data
  // behind it.
  for (size_t i = 10; i < 30; ++i) garbled[i] = static_cast<uint8_t>(0xa5 ^ i);
  // The last two streams are empty and too short to hold a header.
  for (const auto& stream : {truncated, corrupt, garbled, std::vector<uint8_t>{}, std::vector<uint8_t>(5, 0x1f)}) {
    ExpectInvalid([&] { GzipInflatePrefix(stream, out); });
    ExpectInvalid([&] { GzipInflate(stream, 1 << 20); });
  }
  // Longer than the stream could ever inflate to: refused before anything is reserved.
  EXPECT_EQ(GzipInflatedBound(20), 2 * 1032u);
  // A 20-byte stream has 2 bytes left after the 10-byte header and 8-byte trailer, and deflate
  // expands by at most 1032 to 1, hence the bound above. One byte more than the bound cannot be
  // filled.
  std::vector<uint8_t> huge(GzipInflatedBound(gzip.size()) + 1);
  ExpectInvalid([&] { GzipInflatePrefix(gzip, huge); });
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
