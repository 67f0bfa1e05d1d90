/*
 * Checks which characters count as white space and how they are trimmed from both ends or from the
 * end alone. White space goes beyond ASCII, so multi-byte characters must be recognised whole.
 * Invalid bytes count as content: they make a text non-blank and stop a trim.
 */
#include "platform/text/WhiteSpace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kelvox::Platform::Text {
namespace {

TEST(WhiteSpaceTest, BlankOnlyForEmptyOrWhiteSpaceText) {
  struct Case {
    const char* name = "";
    std::string utf8;
    bool blank = false;
  };
  // EnQuadToHairSpace holds U+2000 and U+200A, the two ends of a range, and the zero-width space
  // U+200B just past it must not count. The lone C2 is the first byte of a no-break space (C2 A0)
  // but is invalid without the second.
  const std::vector<Case> cases{
      {"Empty", "", true},
      {"Spaces", "   ", true},
      {"AsciiControls", "\t\n\v\f\r", true},
      {"NextLine", "\xC2\x85", true},
      {"NoBreakSpace", "\xC2\xA0", true},
      {"OghamSpace", "\xE1\x9A\x80", true},
      {"EnQuadToHairSpace", "\xE2\x80\x80\xE2\x80\x8A", true},
      {"LineAndParagraphSeparators", "\xE2\x80\xA8\xE2\x80\xA9", true},
      {"NarrowNoBreakAndMathSpace", "\xE2\x80\xAF\xE2\x81\x9F", true},
      {"IdeographicSpace", " \xE3\x80\x80 ", true},
      {"Letter", " a ", false},
      {"ZeroWidthSpaceIsNotWhiteSpace", "\xE2\x80\x8B", false},
      {"MongolianVowelSeparatorIsNotWhiteSpace", "\xE1\xA0\x8E", false},
      {"Nul", std::string(1, '\0'), false},
      {"InvalidByte", " \xFF", false},
      {"TruncatedNoBreakSpace", "\xC2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBlank(c.utf8), c.blank) << c.name;
}

TEST(WhiteSpaceTest, TrimRemovesWhiteSpaceAtTheEndsOnly) {
  struct Case {
    const char* name = "";
    std::string utf8;
    std::string trimmed;
    std::string trimmedEnd;
  };
  // In Both, the end loses a space, a two-byte no-break space and a newline, while the space
  // between a and b stays. The space in InvalidBytesStay also stays, because an invalid byte
  // stands on each side of it.
  const std::vector<Case> cases{
      {"Both", " \t a b \xC2\xA0\n", "a b", " \t a b"},
      {"None", "a", "a", "a"},
      {"Blank", " \xE3\x80\x80 ", "", ""},
      {"Empty", "", "", ""},
      {"InvalidBytesStay", "\xFF \xC2", "\xFF \xC2", "\xFF \xC2"},
      {"ZeroWidthSpaceStays", "\xE2\x80\x8B ", "\xE2\x80\x8B", "\xE2\x80\x8B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimWhiteSpace(c.utf8), c.trimmed) << c.name;
    EXPECT_EQ(TrimEndWhiteSpace(c.utf8), c.trimmedEnd) << c.name;
  }
}

}  // namespace
}  // namespace Kelvox::Platform::Text
