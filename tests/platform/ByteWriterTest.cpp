/*
 * Writes values through chained calls and compares the resulting bytes, for a writer that grows
 * and for one bound to a fixed span. Both append at the current size, and a write that does not
 * fit raises an argument error without changing that size. Written looks at the data and leaves
 * the writer as it is, whereas Take hands out the bytes and empties a growing writer.
 */
#include "platform/core/ByteWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <vector>

#include "platform/core/Error.h"

namespace Kelvox::Platform {
namespace {

std::vector<uint8_t> Written(const ByteWriter& writer) { return {writer.Data().begin(), writer.Data().end()}; }

// Both a missing error and an Error of the wrong kind fail the test, but neither ends it, so the
// checks after the call still run.
void ExpectArgumentError(const std::function<void()>& write, const char* what) {
  try {
    write();
    ADD_FAILURE() << what << " did not raise";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Argument) << what;
  }
}

TEST(ByteWriterTest, LaysOutIntegersLittleEndian) {
  ByteWriter writer;
  writer.U8(0x01).U16(0x0302).U32(0x07060504).U64(0x0F0E0D0C0B0A0908ULL).I8(-2).I16(-1).I32(-2).I64(-1);
  // The widths add up to 30 bytes: 15 unsigned, 7 listed for I8, I16 and I32, and 8 of 0xFF for
  // the I64. The -2 shows as FE in the lowest byte, followed by FF in the wider type.
  std::vector<uint8_t> expected{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                                0x0C, 0x0D, 0x0E, 0x0F, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF};
  expected.insert(expected.end(), 8, 0xFF);
  EXPECT_EQ(Written(writer), expected);
  EXPECT_EQ(writer.Size(), expected.size());
}

TEST(ByteWriterTest, WritesF32BitPatternAndRawBytes) {
  ByteWriter writer;
  writer.F32(1.0F).Raw(std::vector<uint8_t>{0xAA, 0xBB}).Text("hi").Zeros(2);
  EXPECT_EQ(writer.Take(), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F, 0xAA, 0xBB, 'h', 'i', 0x00, 0x00}));
}

TEST(ByteWriterTest, FieldCutsAndNulPads) {
  struct Case {
    const char* name = "";
    std::string_view text;
    size_t width = 0;
    std::vector<uint8_t> expected;
  };
  // The width always wins over the text. A text that fills or exceeds the field gets no closing
  // zero, so a reader of the field must not rely on one.
  const std::vector<Case> cases{
      {"Padded", "abc", 5, {'a', 'b', 'c', 0, 0}},
      {"Exact", "abc", 3, {'a', 'b', 'c'}},
      {"Cut", "abcdef", 3, {'a', 'b', 'c'}},
      {"EmptyText", "", 2, {0, 0}},
      {"ZeroWidth", "abc", 0, {}},
  };
  for (const Case& c : cases) {
    ByteWriter writer;
    writer.Field(c.text, c.width);
    EXPECT_EQ(Written(writer), c.expected) << c.name;
  }
}

TEST(ByteWriterTest, FixedWriterFillsItsSpanAndRaisesPastTheEnd) {
  std::array<uint8_t, 6> buffer{};
  buffer.fill(0xEE);
  // The writer gets four of the six bytes. The last two keep 0xEE and would reveal a write beyond
  // the span.
  ByteWriter writer{std::span<uint8_t>(buffer).first(4)};
  writer.U16(0x0201);
  // At size 2 a U32 would need 6 bytes of the 4. The U16 that follows still fits, which shows that
  // the refused write used up no room.
  ExpectArgumentError([&] { writer.U32(0x06050403); }, "U32 past the end");
  EXPECT_EQ(writer.Size(), 2U);  // the failed write claimed nothing
  writer.U16(0x0403);
  ExpectArgumentError([&] { writer.U8(0x05); }, "U8 at the end");
  ExpectArgumentError([&] { writer.Field("x", 1); }, "Field at the end");
  EXPECT_EQ(buffer, (std::array<uint8_t, 6>{0x01, 0x02, 0x03, 0x04, 0xEE, 0xEE}));
  EXPECT_EQ(writer.Take(), (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04}));
}

TEST(ByteWriterTest, HugeWritesRaiseInsteadOfWrapping) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  std::array<uint8_t, 4> buffer{};
  ByteWriter fixed(buffer);
  fixed.U8(1);
  // One byte is already written, so 1 + kMax would wrap to 0 and pass a simple size check. The
  // growing writer has to refuse as well, before it changes its contents.
  ExpectArgumentError([&] { fixed.Zeros(kMax); }, "fixed Zeros(max)");
  ByteWriter growing;
  growing.U8(1);
  ExpectArgumentError([&] { growing.Zeros(kMax); }, "growing Zeros(max)");
  ExpectArgumentError([&] { growing.Field("", kMax); }, "growing Field of max width");
  EXPECT_EQ(Written(growing), std::vector<uint8_t>{1});
}

TEST(ByteWriterTest, TakeEmptiesAGrowingWriter) {
  ByteWriter writer;
  writer.U8(7);
  EXPECT_EQ(writer.Take(), std::vector<uint8_t>{7});
  EXPECT_EQ(writer.Size(), 0U);
  writer.U8(8);
  EXPECT_EQ(writer.Take(), std::vector<uint8_t>{8});
}

}  // namespace
}  // namespace Kelvox::Platform
