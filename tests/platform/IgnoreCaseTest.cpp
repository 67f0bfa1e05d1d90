/*
 * Pins down one case-insensitive comparison of UTF-8 text through equality, hashing, substring
 * search and map keys. Characters match when their one-character upper-case forms are equal, with
 * no locale rules and no growth into several letters. A byte that is not valid UTF-8 matches only
 * the same invalid byte.
 */
#include "platform/text/IgnoreCase.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace Kelvox::Platform::Text {
namespace {

TEST(IgnoreCaseTest, ComparesEachCharactersUpperCaseOrdinally) {
  struct Case {
    const char* name = "";
    std::string a;
    std::string b;
    bool equal = false;
  };
  // ſ takes two bytes and its upper case S takes one, so texts of different byte length can be
  // equal and a size check must not reject them. '[' (0x5B) and '{' (0x7B) differ by 0x20 just as
  // 'A' and 'a' do, so clearing that bit without checking for a letter would match them wrongly.
  const std::vector<Case> cases{
      {"Ascii", "D:/Brask Work/Map.TGA", "d:/brask work/map.tga", true},
      {"RomanianLetters", "Ăpă Șură Țânc", "ăPĂ șURĂ ţÂNC", false},  // cedilla ţ is another letter than Ț
      {"RomanianCommaBelow", "Ăpă Șură Țânc", "ăPĂ șURĂ țÂNC", true},
      {"GreekAndCyrillic", "ΣΟΦΙΑ Жук", "σοφια жук", true},
      {"NoCultureFolding", "straße", "STRASSE", false},
      {"DottedI", "i", "I", true},
      {"DifferentLength", "abc", "abcd", false},
      {"Empty", "", "", true},
      {"InvalidByteIsNotALetter", "\xC3", "\xC3\x83", false},
      {"InvalidBytesCompareAsThemselves", "a\xFF", "A\xFF", true},
      {"InvalidByteNeverEqualsItsCodePoint", "\xE9", "\xC3\xA9", false},
      {"LongAscii", "Sound/Effect/Sword_Hit_03.WAV", "sound/effect/sword_hit_03.wav", true},
      {"LongAsciiDifferingLate", "sound/effect/sword_hit_03.wav", "sound/effect/sword_hit_04.wav", false},
      {"PunctuationNextToLetters", "sound/[effect]@`{}.wav", "SOUND/{EFFECT}@`[].WAV", false},
      {"LetterAfterLongAscii", "sound/effect/ăpă/Sword_Hit.WAV", "SOUND/EFFECT/ĂPĂ/sword_hit.wav", true},
      {"UpperCaseOfAnotherLength", "sound/effect/ſtreet/xx.wav", "SOUND/EFFECT/STREET/XX.WAV", true},
      {"InvalidByteInLongText", "sound/effect/\xFFstreet.wav", "SOUND/EFFECT/\xFFSTREET.WAV", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoreCaseOrdinal(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(EqualsIgnoreCaseOrdinal(c.b, c.a), c.equal) << c.name << " (swapped)";
    // Equal keys must share a hash or a map would look in the wrong bucket. Unequal ones may
    // collide, so nothing is asked of them.
    if (c.equal) {
      EXPECT_EQ(HashIgnoreCaseOrdinal(c.a), HashIgnoreCaseOrdinal(c.b)) << c.name;
    }
  }
}

TEST(IgnoreCaseTest, FindsAPartUnderTheSameComparison) {
  struct Case {
    const char* name = "";
    std::string text;
    std::string part;
    bool found = false;
  };
  // In NotInsideACharacter the part is the second byte of é. A plain byte search would find it,
  // but a match has to start at a character boundary.
  const std::vector<Case> cases{
      {"AsciiAnyCase", "Kelvox_Map_A1", "MAP_a", true},
      {"RomanianLetters", "Pădurea Șoimilor", "ĂDUREA ș", true},
      {"RomanianUpperInLowerQuery", "ȚINUTUL ÎNALT", "ținutul î", true},
      {"CedillaIsAnotherLetter", "Țara", "ţara", false},
      {"AtTheEnd", "Deșert", "ȘERT", true},
      {"LongerThanText", "ab", "abc", false},
      {"Absent", "Vale", "munte", false},
      {"EmptyPartEverywhere", "", "", true},
      {"EmptyPartInText", "Vale", "", true},
      {"NotInsideACharacter", "\xC3\xA9", "\xA9", false},
      {"InvalidByteAsItself", "x\xFFy", "\xFFY", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ContainsIgnoreCaseOrdinal(c.text, c.part), c.found) << c.name;
}

TEST(IgnoreCaseTest, KeysAMapThatFindsAnyLetterCaseWithoutACopy) {
  std::unordered_map<std::string, int, IgnoreCaseOrdinalHash, IgnoreCaseOrdinalEqual> map;
  map.emplace("Cinema/Intro.txt", 1);
  // Emplacing an equal key changes nothing, so the first spelling and the size of 1 stay.
  map.emplace("CINEMA/INTRO.TXT", 2);
  EXPECT_EQ(map.size(), 1u);
  // A string_view does not convert to std::string implicitly, so this compiles only while both the
  // hash and the equality are transparent.
  const auto found = map.find(std::string_view("cinema/intro.TXT"));
  ASSERT_NE(found, map.end());
  EXPECT_EQ(found->first, "Cinema/Intro.txt");
  EXPECT_EQ(map.find(std::string_view("cinema/intro.txt ")), map.end());
}

}  // namespace
}  // namespace Kelvox::Platform::Text
