/*
 * Checks lower-casing that maps one character to one character, without rules for language or
 * position in a word.
 */
#include "platform/text/LowerCase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kelvox::Platform::Text {
namespace {

TEST(LowerCaseTest, MapsEachCharacterToItsSimpleLowerCase) {
  struct Case {
    const char* name = "";
    std::string text;
    std::string lower;
  };
  // The byte length can change: İ shrinks from two bytes to one and ẞ from three to two. In the
  // last row \xC3 could start a pair, but Z does not continue it, so the byte stays and Z is still
  // lowered.
  const std::vector<Case> cases{
      {"Ascii", "Kelvox.Example-Host:30001", "kelvox.example-host:30001"},
      {"RomanianLetters", "ĂÂÎȘȚ Ţ", "ăâîșț ţ"},
      {"GreekAndCyrillic", "ΣΟΦΙΑ Жук", "σοφια жук"},  // no final-sigma rule
      {"DottedCapitalIWithoutTurkishRules", "İI", "ii"},
      {"CapitalSharpSKeepsOneCharacter", "STRAẞE", "straße"},
      {"SupplementaryPlane", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // DESERET CAPITAL LONG I
      {"NoLetters", "127.0.0.1\n", "127.0.0.1\n"},
      {"Empty", "", ""},
      {"InvalidBytesKept", "A\xFF\xC3Z", "a\xFF\xC3z"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToLowerInvariant(c.text), c.lower) << c.name;
}

}  // namespace
}  // namespace Kelvox::Platform::Text
