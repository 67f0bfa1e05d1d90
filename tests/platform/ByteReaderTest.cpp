/*
 * Reads numbers and slices from fixed byte arrays at explicit offsets and checks both the values
 * and the refusal of anything outside the buffer. The reader keeps no position in these tests:
 * each call names its own offset, so calls do not depend on one another. An empty range exactly at
 * the end is allowed, while one that starts a byte later is an argument error.
 */
#include "platform/core/ByteReader.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "platform/core/Error.h"

namespace Kelvox::Platform {
namespace {

constexpr size_t kMax = std::numeric_limits<size_t>::max();
// Rising values make a wrong offset or byte order visible in the result. The two 0xFF at the end
// do the same for reads that touch the last bytes.
constexpr std::array<uint8_t, 10> kData{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF, 0xFF};

TEST(ByteReaderTest, ReadsLittleEndian) {
  const ByteReader reader(kData);
  EXPECT_EQ(reader.U8(0), 0x01);
  EXPECT_EQ(reader.U16(0), 0x0201);
  EXPECT_EQ(reader.U16(1), 0x0302);
  EXPECT_EQ(reader.U32(0), 0x04030201U);
  EXPECT_EQ(reader.U64(0), 0x0807060504030201ULL);
  // Offset 2 takes 03 to 08 and then both FF. The first byte is the lowest, so the FFs end up on
  // top.
  EXPECT_EQ(reader.U64(2), 0xFFFF080706050403ULL);
}

TEST(ByteReaderTest, ReadsSignedAsTwosComplement) {
  const std::array<uint8_t, 8> ones{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const ByteReader reader(ones);
  EXPECT_EQ(reader.I8(0), -1);
  EXPECT_EQ(reader.I16(0), -1);
  EXPECT_EQ(reader.I32(0), -1);
  EXPECT_EQ(reader.I64(0), -1);
  // The bytes 00 80 form 0x8000, which is -32768 as a signed 16-bit value.
  const std::array<uint8_t, 2> lowest{0x00, 0x80};
  EXPECT_EQ(ByteReader(lowest).I16(0), std::numeric_limits<int16_t>::min());
}

TEST(ByteReaderTest, ReadsF32BitPatternUnchanged) {
  const std::array<uint8_t, 4> one{0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(ByteReader(one).F32(0), 1.0F);
  // A signalling NaN payload must come through bit for bit.
  const std::array<uint8_t, 4> nan{0x01, 0x00, 0xA0, 0x7F};
  // The comparison is made on the bits because a NaN is unequal even to itself. In 0x7FA00001 the
  // quiet bit, bit 22, is clear; a conversion that quiets the value would return 0x7FE00001.
  EXPECT_EQ(std::bit_cast<uint32_t>(ByteReader(nan).F32(0)), 0x7FA00001U);
}

TEST(ByteReaderTest, SlicesAndTailsWithinBounds) {
  const ByteReader reader(kData);
  const Bytes slice = reader.Slice(2, 3);
  ASSERT_EQ(slice.size(), 3U);
  EXPECT_EQ(slice[0], 0x03);
  EXPECT_EQ(slice[2], 0x05);
  EXPECT_TRUE(reader.Slice(kData.size(), 0).empty());
  EXPECT_EQ(reader.Slice(0, kData.size()).size(), kData.size());
  EXPECT_EQ(reader.From(7).size(), 3U);
  EXPECT_EQ(reader.From(7)[0], 0x08);
  EXPECT_TRUE(reader.From(kData.size()).empty());
  EXPECT_EQ(reader.U16(kData.size() - 2), 0xFFFF);
}

TEST(ByteReaderTest, RejectsReadsOutsideWithoutWrapping) {
  struct Case {
    const char* name = "";
    std::function<void(const ByteReader&)> read;
  };
  // Offsets near the maximum catch a check written as offset + width <= size. For U32 at kMax - 3
  // that sum wraps to 0, and for kMax - 1 it wraps to 2, so both would seem to fit in 10 bytes.
  // The rows near the end, such as U64 at 3 (3 + 8 = 11), miss by a single byte.
  const std::vector<Case> cases{
      {"U8AtEnd", [](const ByteReader& r) { r.U8(kData.size()); }},
      {"U16StraddlingEnd", [](const ByteReader& r) { r.U16(kData.size() - 1); }},
      {"U64StraddlingEnd", [](const ByteReader& r) { r.U64(3); }},
      {"U8AtMax", [](const ByteReader& r) { r.U8(kMax); }},
      {"U32AtMaxMinusOne", [](const ByteReader& r) { r.U32(kMax - 1); }},
      {"U32AtMaxMinusThree", [](const ByteReader& r) { r.U32(kMax - 3); }},
      {"F32AtMax", [](const ByteReader& r) { r.F32(kMax); }},
      {"SliceOfMaxLength", [](const ByteReader& r) { r.Slice(0, kMax); }},
      {"SliceOfMaxLengthAtOne", [](const ByteReader& r) { r.Slice(1, kMax); }},
      {"SliceAtMax", [](const ByteReader& r) { r.Slice(kMax, 1); }},
      {"SliceEmptyPastEnd", [](const ByteReader& r) { r.Slice(kData.size() + 1, 0); }},
      {"SlicePastEnd", [](const ByteReader& r) { r.Slice(8, 3); }},
      {"FromPastEnd", [](const ByteReader& r) { r.From(kData.size() + 1); }},
      {"FromMax", [](const ByteReader& r) { r.From(kMax); }},
  };
  const ByteReader reader(kData);
  for (const Case& c : cases) {
    try {
      c.read(reader);
      ADD_FAILURE() << c.name << " did not raise";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::Argument) << c.name;
    }
  }
}

TEST(ByteReaderTest, EmptyBufferRejectsEveryRead) {
  const ByteReader reader(Bytes{});
  EXPECT_TRUE(reader.From(0).empty());
  EXPECT_THROW(reader.U8(0), Error);
  EXPECT_THROW(reader.Slice(0, 1), Error);
}

}  // namespace
}  // namespace Kelvox::Platform
