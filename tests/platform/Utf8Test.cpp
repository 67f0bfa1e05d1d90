/*
 * Checks a strict decoder, a reader that steps through text one code point at a time, and an
 * encoder. The strict decoder returns well-formed text byte for byte and rejects the whole input
 * for a single bad sequence. NextCodePoint instead reports a bad byte as an invalid step of length
 * one, so a caller can walk through damaged text to its end.
 */
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvox::Platform::Text {
namespace {

// Converting a char to uint8_t keeps its bits even where char is signed, so \xC3 becomes 0xC3.
std::vector<uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

struct Utf8Case {
  const char* name = "";
  std::string bytes;
};

// One of each length and the edges of every lead-byte range.
const std::vector<Utf8Case> kWellFormed{
    {"Empty", ""},
    {"Ascii", "Hello, world"},
    {"EmbeddedNul", std::string("a\0b", 3)},
    {"TwoByteLowest", "\xC2\x80"},
    {"TwoByteHighest", "\xDF\xBF"},
    {"EAcute", "\xC3\xA9"},
    {"ThreeByteLowest", "\xE0\xA0\x80"},
    {"Euro", "\xE2\x82\xAC"},
    {"BelowSurrogates", "\xED\x9F\xBF"},
    {"AboveSurrogates", "\xEE\x80\x80"},
    {"BmpHighest", "\xEF\xBF\xBF"},
    {"FourByteLowest", "\xF0\x90\x80\x80"},
    {"Emoji", "\xF0\x9F\x98\x80"},
    {"Highest", "\xF4\x8F\xBF\xBF"},
    {"Mixed", "Zlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD \xE4\xB8\xAD \xF0\x9F\x98\x80 end of a longer line"},
};

// Overlong rows spend more bytes than the value needs: C0 80 would be U+0000 and E0 9F BF would be
// U+07FF. The surrogates U+D800 to U+DFFF are not characters, and F4 90 80 80 would be U+110000,
// one past the highest code point.
const std::vector<Utf8Case> kIllFormed{
    {"OverlongTwoByteNul", "\xC0\x80"},
    {"OverlongTwoByte", "\xC1\xBF"},
    {"OverlongThreeByte", "\xE0\x80\x80"},
    {"OverlongThreeByteHighest", "\xE0\x9F\xBF"},
    {"OverlongFourByte", "\xF0\x8F\xBF\xBF"},
    {"HighSurrogate", "\xED\xA0\x80"},
    {"LowSurrogate", "\xED\xBF\xBF"},
    {"AboveMaximum", "\xF4\x90\x80\x80"},
    {"LeadF5", "\xF5\x80\x80\x80"},
    {"LeadFF", "\xFF"},
    {"LoneContinuation", "\x80"},
    {"ContinuationAfterAscii", "a\xBF"},
    {"ExtraContinuation", "\xC3\xA9\xA9"},
    {"AsciiInsideSequence", "\xE2\x82" "a"},
};

TEST(Utf8StrictTest, AcceptsWellFormedTextUnchanged) {
  for (const Utf8Case& c : kWellFormed) {
    const std::optional<std::string> decoded = DecodeUtf8Strict(BytesOf(c.bytes));
    ASSERT_TRUE(decoded.has_value()) << c.name;
    EXPECT_EQ(*decoded, c.bytes) << c.name;
  }
}

TEST(Utf8StrictTest, RejectsIllFormedSequences) {
  for (const Utf8Case& c : kIllFormed) {
    EXPECT_FALSE(DecodeUtf8Strict(BytesOf(c.bytes)).has_value()) << c.name;
  }
}

TEST(Utf8StrictTest, RejectsEveryTruncationOfAMultiByteSequence) {
  for (const Utf8Case& c : kWellFormed) {
    // Rows that start with ASCII are left out because their prefixes can be well-formed, as "Zlu"
    // is for Mixed. The remaining rows are single characters, so no shorter prefix of them is
    // complete.
    if (c.bytes.size() < 2 || static_cast<uint8_t>(c.bytes[0]) < 0x80) continue;
    for (size_t kept = 1; kept < c.bytes.size(); ++kept) {
      const std::string cut = c.bytes.substr(0, kept);
      EXPECT_FALSE(DecodeUtf8Strict(BytesOf(cut)).has_value()) << c.name << " cut to " << kept;
      // Here the sequence is broken by an ASCII byte and not by the end of the input, which a
      // decoder has to notice separately.
      EXPECT_FALSE(DecodeUtf8Strict(BytesOf(cut + "tail")).has_value()) << c.name << " cut to " << kept << " then ASCII";
    }
  }
}

// The ASCII fast path skips whole words: a bad byte must be caught at every position relative to them.
TEST(Utf8StrictTest, FindsABadByteAtEveryOffsetOfAnAsciiRun) {
  // Stopping at 40 of 48 leaves at least eight plain bytes after the bad one.
  for (size_t position = 0; position < 40; ++position) {
    std::string text(48, 'x');
    text[position] = '\x80';
    EXPECT_FALSE(DecodeUtf8Strict(BytesOf(text)).has_value()) << "bad byte at " << position;
    // Swaps the one bad byte for a valid pair at the same place, so the text grows to 49 bytes and
    // must now be accepted.
    text.replace(position, 1, "\xC3\xA9");
    EXPECT_TRUE(DecodeUtf8Strict(BytesOf(text)).has_value()) << "valid pair at " << position;
  }
}

TEST(Utf8StepTest, ReadsCodePointsAndStepsOverInvalidBytesOneAtATime) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xE2\x82";
  struct Expected {
    char32_t codePoint = 0;
    size_t length = 0;
    bool valid = false;
  };
  // An invalid step carries the raw byte as its code point: 0xFF here could also be U+00FF, and
  // only the valid flag tells them apart. The cut-off E2 82 at the end comes back as two such
  // steps.
  const std::vector<Expected> expected{
      {U'a', 1, true}, {0xE9, 2, true}, {0x20AC, 3, true}, {0x1F600, 4, true},
      {0xFF, 1, false}, {0xE2, 1, false}, {0x82, 1, false},
  };
  size_t offset = 0;
  for (const Expected& e : expected) {
    // Keeps the offset inside the text if earlier steps were too long.
    ASSERT_LT(offset, text.size());
    const CodePointStep step = NextCodePoint(text, offset);
    EXPECT_EQ(step.codePoint, e.codePoint) << "at " << offset;
    EXPECT_EQ(step.length, e.length) << "at " << offset;
    EXPECT_EQ(step.valid, e.valid) << "at " << offset;
    offset += step.length;
  }
  EXPECT_EQ(offset, text.size());
}

TEST(Utf8StepTest, AppendUtf8WritesTheShortestFormOfEachLength) {
  // The values sit on both sides of each change in length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
  // and 0x10000.
  const std::vector<std::pair<char32_t, std::string>> cases{
      {0x41, "A"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [codePoint, utf8] : cases) {
    std::string out;
    AppendUtf8(codePoint, out);
    EXPECT_EQ(out, utf8) << std::hex << static_cast<uint32_t>(codePoint);
  }
}

}  // namespace
}  // namespace Kelvox::Platform::Text
