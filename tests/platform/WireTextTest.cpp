#include "platform/text/WireText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kelvox::Platform::Text {
namespace {

TEST(WireTextTest, CutsAtTheFirstNulThenPicksUtf8OrCodePage) {
  struct Case {
    const char* name = "";
    std::string field;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"Empty", "", ""},
      {"PlainAscii", "Player", "Player"},
      {"CutAtNul", std::string("abc\0def", 7), "abc"},
      {"LeadingNul", std::string("\0abc", 4), ""},
      {"NulPadding", std::string("Ana\0\0\0\0", 7), "Ana"},
      {"Utf8", "J\xC3\xBAlia", "J\xC3\xBAlia"},
      {"CodePageFallback", "J\xFAlia", "J\xC3\xBAlia"},
      {"CodePageLetters", "\x8A\x9A\xB9", "\xC5\xA0\xC5\xA1\xC4\x85"},
      // Garbage after the NUL does not turn a UTF-8 field into a code-page one.
      {"BytesAfterNulIgnored", std::string("\xC3\xA9\0\xFF", 4), "\xC3\xA9"},
      // A field that is not wholly UTF-8 is read wholly as the code page.
      {"MixedFallsBackWhole", "\xC3\xA9\xE9", "\xC4\x82\xC2\xA9\xC3\xA9"},
      {"CodePageCutAtNul", std::string("J\xFAlia\0xyz", 9), "J\xC3\xBAlia"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes(c.field.begin(), c.field.end());
    EXPECT_EQ(DecodeWireText(bytes), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace Kelvox::Platform::Text
