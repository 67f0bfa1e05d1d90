/*
 * Checks counting and cutting UTF-8 text by its length in UTF-16 units. A character above U+FFFF
 * costs two units, any other costs one, and so does each invalid byte. Both functions must count
 * alike, so the cut text is measured again with the counter.
 */
#include "platform/text/Utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kelvox::Platform::Text {
namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80";
const std::string kHan = "\xE4\xB8\xAD";
const std::string kEAcute = "\xC3\xA9";

TEST(Utf16Test, CountsUtf16Units) {
  struct Case {
    const char* name = "";
    std::string utf8;
    size_t units = 0;
  };
  // Mixed adds up as 1 for a, 2 for the emoji, 1 for é and 1 for the Han character, which makes 5.
  // In the last row E2 and 82 lack a third byte, so they count singly: 1 + 1 + 1 = 3.
  const std::vector<Case> cases{
      {"Empty", "", 0},
      {"Ascii", "hello", 5},
      {"TwoByte", kEAcute, 1},
      {"ThreeByte", kHan, 1},
      {"EmojiIsAPair", kEmoji, 2},
      {"FirstSupplementaryIsAPair", "\xF0\x90\x80\x80", 2},
      {"LastBmpIsOne", "\xEF\xBF\xBF", 1},
      {"Mixed", "a" + kEmoji + kEAcute + kHan, 5},
      {"InvalidByte", "\xFF", 1},
      {"TruncatedSequenceCountsEachByte", "a\xE2\x82", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16Units(c.utf8), c.units) << c.name;
}

TEST(Utf16Test, TruncatesToWholeCharacters) {
  struct Case {
    const char* name = "";
    std::string utf8;
    size_t units = 0;
    std::string expected;
  };
  const std::string mixed = "a" + kEmoji + "b";
  // With mixed cut to 2 units, a uses one and the emoji would bring the total to 3, so the cut
  // falls before it. The b behind it would fit but is not pulled forward.
  const std::vector<Case> cases{
      {"ZeroUnits", "abc", 0, ""},
      {"FitsWhole", "abc", 3, "abc"},
      {"MoreRoomThanText", "abc", 100, "abc"},
      {"CutsAscii", "abcdef", 4, "abcd"},
      {"KeepsMultiByteWhole", kEAcute + kHan + "x", 2, kEAcute + kHan},
      {"NeverSplitsASurrogatePair", mixed, 2, "a"},
      {"KeepsThePairWhenItFits", mixed, 3, "a" + kEmoji},
      {"PairAloneNeedsTwo", kEmoji + kEmoji, 3, kEmoji},
      {"PairAgainstOneUnit", kEmoji, 1, ""},
      {"InvalidBytesAreKept", "\xFF" "ab", 2, "\xFF" "a"},
  };
  for (const Case& c : cases) {
    const std::string cut = TruncateUtf16(c.utf8, c.units);
    EXPECT_EQ(cut, c.expected) << c.name;
    // Not an equality, because a pair that does not fit leaves one unit unused.
    EXPECT_LE(Utf16Units(cut), c.units) << c.name;
  }
}

}  // namespace
}  // namespace Kelvox::Platform::Text
