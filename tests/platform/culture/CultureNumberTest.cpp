/*
 * Checks how numbers are written for each culture under standard formats, custom patterns and no
 * format at all. Each row of a table holds a culture, a typed value, a format and the expected
 * text. A shared helper passes the value to Culture::Number with its own type, and a failed
 * comparison prints the whole row. The tables fix the order of work as well: a value is rounded
 * first, and only then are its sign, grouping and pattern section settled.
 */
#include "platform/culture/Culture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Error.h"

namespace Kelvox::Platform {
namespace {

using Value = std::variant<int64_t, double, float>;

// The value keeps its type because the text depends on it: 0.1f is written "0.1", but the same
// number widened to double gives "0.10000000149011612".
struct NumberCase {
  const char* culture = "";
  Value value = int64_t{0};
  const char* format = "";
  const char* expected = "";
};

// The visitor calls Number with the held type, so integers, doubles and floats each take their own
// path. Errors pass through to the caller, which the test of refused formats relies on.
std::string Format(const NumberCase& c) {
  const Culture& culture = Culture::Get(c.culture);
  return std::visit([&](auto v) { return culture.Number(v, c.format); }, c.value);
}

// Used only in failure messages. std::to_string writes six decimals for floating values, so
// 0.00001 appears as 0.000010 and smaller ones may appear as zero.
std::string Describe(const NumberCase& c) {
  const std::string value = std::visit([](auto v) { return std::to_string(v); }, c.value);
  return std::string(c.culture) + " " + value + " \"" + c.format + "\"";
}

void ExpectAll(const std::vector<NumberCase>& cases) {
  // A mismatch does not stop the loop, so one run reports all failing rows.
  for (const NumberCase& c : cases) EXPECT_EQ(Format(c), c.expected) << Describe(c);
}

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// The magnitude of this value, 9,223,372,036,854,775,808, is one more than int64_t can hold, so it
// cannot be written by negating it first.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Digits are grouped in threes from the right and the minus sign is not counted, so -1234 becomes
// "-1.234" in ro-RO and 999 gets no separator.
TEST(CultureNumberTest, GroupsIntegersWithEachCulturesSeparator) {
  ExpectAll({
      {"en-US", int64_t{0}, "N0", "0"},
      {"en-US", int64_t{999}, "N0", "999"},
      {"en-US", int64_t{1000}, "N0", "1,000"},
      {"en-US", int64_t{1234}, "N0", "1,234"},
      {"en-US", int64_t{12345}, "N0", "12,345"},
      {"en-US", int64_t{1234567}, "N0", "1,234,567"},
      {"en-US", int64_t{-1234567}, "N0", "-1,234,567"},
      {"en-US", kMax, "N0", "9,223,372,036,854,775,807"},
      {"en-US", kMin, "N0", "-9,223,372,036,854,775,808"},
      {"ro-RO", int64_t{0}, "N0", "0"},
      {"ro-RO", int64_t{999}, "N0", "999"},
      {"ro-RO", int64_t{1000}, "N0", "1.000"},
      {"ro-RO", int64_t{1234}, "N0", "1.234"},
      {"ro-RO", int64_t{-1234}, "N0", "-1.234"},
      {"ro-RO", int64_t{12345}, "N0", "12.345"},
      {"ro-RO", int64_t{1234567}, "N0", "1.234.567"},
      {"ro-RO", kMin, "N0", "-9.223.372.036.854.775.808"},
      {"", int64_t{1234567}, "N0", "1,234,567"},
  });
}

// Spanish locale data commonly leaves four-digit numbers ungrouped, but here 1000 must give
// "1.000". Grouping follows the rounded digits: 9999.5 under "N0" becomes 10000 and then "10.000".
// Percentages are grouped too, so 12.345 is scaled to about 1234.5, rounded to 1235 and written
// "1.235 %".
TEST(CultureNumberTest, SpanishGroupsFromFourDigitsLikeTheOthers) {
  ExpectAll({
      {"es-ES", int64_t{0}, "N0", "0"},
      {"es-ES", int64_t{999}, "N0", "999"},
      {"es-ES", int64_t{1000}, "N0", "1.000"},
      {"es-ES", int64_t{1234}, "N0", "1.234"},
      {"es-ES", int64_t{-9999}, "N0", "-9.999"},
      {"es-ES", int64_t{10000}, "N0", "10.000"},
      {"es-ES", int64_t{12345}, "N0", "12.345"},
      {"es-ES", int64_t{-12345}, "N0", "-12.345"},
      {"es-ES", int64_t{1234567}, "N0", "1.234.567"},
      {"es-ES", kMax, "N0", "9.223.372.036.854.775.807"},
      {"es-ES", 1234.5, "N2", "1.234,50"},
      {"es-ES", 12345.678, "N2", "12.345,68"},
      {"es-ES", 9999.5, "N0", "10.000"},
      {"es-ES", int64_t{1234}, "#,##0", "1.234"},
      {"es-ES", int64_t{12345}, "#,##0", "12.345"},
      {"es-ES", 12.345, "P0", "1.235 %"},
      {"es-ES", 123.456, "P0", "12.346 %"},
  });
}

// "N" groups the digits and "F" does not, and both write two decimals when no count is given. 1e20
// is beyond the int64_t range, so its digits cannot come from a conversion to an integer.
TEST(CultureNumberTest, WritesFixedAndGroupedDecimals) {
  ExpectAll({
      {"en-US", 1234.5, "N2", "1,234.50"},
      {"ro-RO", 1234.5, "N2", "1.234,50"},
      {"en-US", 1234.56, "N1", "1,234.6"},
      {"es-ES", 1234.56, "N1", "1.234,6"},
      {"en-US", int64_t{1234}, "N2", "1,234.00"},
      {"en-US", int64_t{1234}, "N", "1,234.00"},
      {"en-US", 0.0, "N2", "0.00"},
      {"en-US", 0.005, "N2", "0.01"},
      {"en-US", -1234.5, "N2", "-1,234.50"},
      {"en-US", 30.0, "F2", "30.00"},
      {"es-ES", 30.0, "F2", "30,00"},
      {"ro-RO", 1234.5, "F2", "1234,50"},
      {"en-US", 12.5, "F1", "12.5"},
      {"es-ES", 480.0, "F1", "480,0"},
      {"ro-RO", 3.2, "F1", "3,2"},
      {"en-US", 1234.5, "F", "1234.50"},
      {"en-US", int64_t{-42}, "F1", "-42.0"},
      {"en-US", 0.0001, "F3", "0.000"},
      {"en-US", 0.000123, "F5", "0.00012"},
      {"en-US", 1e20, "F2", "100000000000000000000.00"},
      {"en-US", 12.34f, "F2", "12.34"},
      {"en-US", 7.0, "F0", "7"},
  });
}

// Rounding is half away from zero on the exact binary value: 2.675 and 1.005 lie just below their midpoints in
// binary and round down, while 0.125 and 2.5 are exact midpoints and round up; 0.05 lies just above.
TEST(CultureNumberTest, RoundsHalfAwayFromZeroOnTheExactBinaryValue) {
  // Rounding can also add a digit. 9.5 becomes 10, and 999.995, stored slightly above its
  // midpoint, carries through every nine to "1,000.00", which needs a separator the unrounded
  // number did not.
  ExpectAll({
      {"en-US", 0.5, "F0", "1"},
      {"en-US", 1.5, "F0", "2"},
      {"en-US", 2.5, "F0", "3"},
      {"en-US", -2.5, "F0", "-3"},
      {"en-US", 0.49, "F0", "0"},
      {"en-US", 2.675, "F2", "2.67"},
      {"en-US", 1.005, "F2", "1.00"},
      {"en-US", 0.125, "F2", "0.13"},
      {"en-US", -0.125, "F2", "-0.13"},
      {"en-US", 3.25, "F1", "3.3"},
      {"es-ES", 3.25, "F1", "3,3"},
      {"en-US", 0.05, "F1", "0.1"},
      {"en-US", 0.04, "F1", "0.0"},
      {"en-US", 999.995, "N2", "1,000.00"},
      {"en-US", 9.5, "N0", "10"},
      {"en-US", 2.5, "0", "3"},
      {"en-US", 0.125, "0.00", "0.13"},
      {"en-US", 1.005f, "F2", "1.00"},
  });
}

// The sign is decided after rounding: -0.001 with two decimals has only zeros left and loses its
// minus, as does negative zero itself.
TEST(CultureNumberTest, WritesZeroWithoutMinusSign) {
  ExpectAll({
      {"en-US", -0.0, "F2", "0.00"},
      {"en-US", -0.001, "F2", "0.00"},
      {"en-US", -0.4, "F0", "0"},
      {"en-US", -0.0, "", "0"},
      {"en-US", -0.001, "0.00", "0.00"},
      {"en-US", -0.4, "N0", "0"},
  });
}

// The count after "D" is a minimum of digits without the sign, so -42 under "D5" is "-00042". "E"
// writes at least three exponent digits and six decimals by default, and a small "e" stays small
// in the output. "P" multiplies by 100, so the integer 3 becomes "300%", and the culture decides
// whether a space comes before the sign.
TEST(CultureNumberTest, WritesDecimalExponentialAndPercent) {
  ExpectAll({
      {"en-US", int64_t{42}, "D", "42"},
      {"en-US", int64_t{42}, "D5", "00042"},
      {"en-US", int64_t{-42}, "D5", "-00042"},
      {"en-US", int64_t{0}, "D3", "000"},
      {"es-ES", int64_t{1234567}, "D", "1234567"},
      {"en-US", kMin, "D", "-9223372036854775808"},
      {"en-US", 1234.5678, "E2", "1.23E+003"},
      {"es-ES", 1234.5678, "E2", "1,23E+003"},
      {"en-US", 0.0, "E", "0.000000E+000"},
      {"en-US", -0.00012, "e3", "-1.200e-004"},
      {"en-US", int64_t{12345}, "E0", "1E+004"},
      {"en-US", 0.1234, "P", "12.34%"},
      {"es-ES", 0.1234, "P", "12,34 %"},
      {"ro-RO", 0.1234, "P", "12,34 %"},
      {"", 0.1234, "P", "12.34 %"},
      {"en-US", -0.5, "P1", "-50.0%"},
      {"ro-RO", -0.5, "P1", "-50,0 %"},
      {"en-US", 12.345, "P0", "1,235%"},
      {"en-US", int64_t{3}, "P0", "300%"},
  });
}

TEST(CultureNumberTest, WritesGeneralFormsLikeThePlainPlaceholder) {
  ExpectAll({
      {"en-US", int64_t{1234567}, "", "1234567"},
      {"es-ES", int64_t{-1234567}, "", "-1234567"},
      {"en-US", kMax, "G", "9223372036854775807"},
      {"en-US", int64_t{1000000000000000000}, "", "1000000000000000000"},
      {"en-US", 1234.5, "", "1234.5"},
      {"es-ES", 1234.5, "", "1234,5"},
      {"ro-RO", -0.75, "", "-0,75"},
      {"en-US", 0.1 + 0.2, "", "0.30000000000000004"},
      {"en-US", 123456789012345.0, "", "123456789012345"},
      {"en-US", 1e15, "", "1E+15"},
      {"en-US", 1.5e300, "", "1.5E+300"},
      {"en-US", 0.0001, "", "0.0001"},
      {"en-US", 0.00001, "", "1E-05"},
      {"ro-RO", 0.000015, "", "1,5E-05"},
      {"en-US", 0.1f, "", "0.1"},
      {"en-US", static_cast<double>(0.1f), "", "0.10000000149011612"},
      {"en-US", 1234567.0f, "", "1234567"},
      {"en-US", 1e8f, "", "1E+08"},
      {"en-US", int64_t{12345}, "G3", "1.23E+04"},
      {"en-US", 12345.0, "g2", "1.2e+04"},
      {"en-US", 3.14159, "G3", "3.14"},
      {"en-US", 0.1 + 0.2, "R", "0.30000000000000004"},
  });
}

// Semicolons separate sections for positive, negative and zero. The choice follows the rounded
// value, so 0.001 under "0.0" takes the zero section. With two sections, -0.4 rounds to zero and
// uses the first. A negative section replaces the minus sign, as in "(2)", but an empty one falls
// back to the first section with the minus kept.
TEST(CultureNumberTest, FollowsCustomPatterns) {
  // A comma between digit places turns grouping on, while commas at the end of the whole part each
  // divide by 1000: 1234567890 under "#,##0,," becomes 1234.56789 and then "1,235". "E" starts an
  // exponent only when digit places follow it, so "0 Echo" keeps its word. An automatic minus goes
  // before any literal text, giving "-Lvl 7".
  ExpectAll({
      {"en-US", int64_t{1234}, "#,0", "1,234"},
      {"ro-RO", int64_t{1234567}, "#,##0", "1.234.567"},
      {"en-US", int64_t{0}, "#,##0", "0"},
      {"en-US", int64_t{-1234}, "#,##0", "-1,234"},
      {"en-US", -1234.5, "#,##0.00", "-1,234.50"},
      {"es-ES", int64_t{1234}, "#,##0.00", "1.234,00"},
      {"es-ES", 3.14159, "0.00", "3,14"},
      {"en-US", 2.675, "0.00", "2.67"},
      {"en-US", 12.34, "0.0", "12.3"},
      {"ro-RO", 12.34, "0.0", "12,3"},
      {"en-US", int64_t{5}, "00", "05"},
      {"en-US", int64_t{32}, "00", "32"},
      {"en-US", int64_t{123}, "00", "123"},
      {"en-US", int64_t{5}, "+0;-0;0", "+5"},
      {"en-US", int64_t{-5}, "+0;-0;0", "-5"},
      {"en-US", int64_t{0}, "+0;-0;0", "0"},
      {"en-US", -0.4, "+0;-0;0", "0"},
      {"en-US", 0.001, "0.0;(0.0);zero", "zero"},
      {"en-US", -2.0, "0;(0)", "(2)"},
      {"en-US", -0.4, "0;(0)", "0"},
      {"en-US", -7.0, "0;;zero", "-7"},
      {"en-US", int64_t{0}, "#", ""},
      {"en-US", 1.5, "0.##", "1.5"},
      {"en-US", 2.0, "0.##", "2"},
      {"en-US", 0.256, "0%", "26%"},
      {"en-US", 0.0256, "0.0\u2030", "25.6\u2030"},
      {"en-US", int64_t{1234567890}, "#,##0,,", "1,235"},
      {"en-US", int64_t{1234567}, "0,.0", "1234.6"},
      {"en-US", int64_t{7}, "'#'0", "#7"},
      {"en-US", int64_t{7}, "\\#0", "#7"},
      {"en-US", int64_t{7}, "Lvl 0 \"(max)\"", "Lvl 7 (max)"},
      {"en-US", int64_t{-7}, "Lvl 0", "-Lvl 7"},
      {"en-US", int64_t{12345}, "0.00E+00", "1.23E+04"},
      {"en-US", 0.000123, "0.0e0", "1.2e-4"},
      {"en-US", int64_t{42}, "0 Echo", "42 Echo"},
      {"en-US", int64_t{123456}, "00,000", "123,456"},
      {"en-US", int64_t{12}, "00,000", "00,012"},
  });
}

// These values are named before the format is examined: "D" is refused for an ordinary double, yet
// negative infinity passes with it. The names belong to the culture, a symbol for en-US and ro-RO
// and a word for the invariant one.
TEST(CultureNumberTest, NamesNonFiniteValuesWhateverTheFormat) {
  ExpectAll({
      {"en-US", std::numeric_limits<double>::quiet_NaN(), "N0", "NaN"},
      {"en-US", std::numeric_limits<double>::infinity(), "F2", "\u221E"},
      {"ro-RO", -std::numeric_limits<double>::infinity(), "D", "-\u221E"},
      {"", std::numeric_limits<double>::infinity(), "", "Infinity"},
      {"", -std::numeric_limits<float>::infinity(), "", "-Infinity"},
  });
}

TEST(CultureNumberTest, RejectsFormatsTheValueCannotTake) {
  // "D" needs an integer and "R" a floating value. "X" and "C" are not offered, and a precision
  // may have at most two digits' worth, up to 99. The last row's count would overflow a 32-bit
  // integer, so it must be refused without wrapping round to a small number.
  const std::vector<NumberCase> cases{
      {"en-US", 1.5, "D"},         {"en-US", 1.5f, "D2"},       {"en-US", int64_t{1}, "R"},
      {"en-US", int64_t{1}, "X"},  {"en-US", 1.5, "C"},         {"en-US", 1.5, "F100"},
      {"en-US", int64_t{1}, "N123456789012"},
  };
  for (const NumberCase& c : cases) {
    try {
      Format(c);
      ADD_FAILURE() << Describe(c) << " was accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::Format) << Describe(c);
      EXPECT_EQ(error.TypeName(), "Format");
    }
  }
  // The largest precision gives "1." and 99 decimals, 101 characters.
  EXPECT_EQ(Culture::Get("en-US").Number(1.5, "F99").size(), 2 + 99u);
  // Custom patterns have a length limit too, and 2000 places are beyond it.
  const std::string longPattern(2000, '0');
  EXPECT_THROW(Culture::Get("en-US").Number(int64_t{1}, longPattern), Error);
}

// Names match without regard to case, and the culture reports its own spelling. An unknown name
// gives en-US, and so does "es", since a bare language is not matched to a region.
TEST(CultureNumberTest, FindsCulturesByNameAndFallsBackToEnglish) {
  EXPECT_EQ(Culture::Get("es-ES").Name(), "es-ES");
  EXPECT_EQ(Culture::Get("RO-ro").Name(), "ro-RO");
  EXPECT_EQ(Culture::Get("de-DE").Name(), "en-US");
  EXPECT_EQ(Culture::Get("es").Name(), "en-US");
  // Comparing addresses shows that the empty name returns the shared invariant object itself, not
  // an equal copy.
  EXPECT_EQ(&Culture::Get(""), &Culture::Invariant());
  EXPECT_EQ(Culture::Get("ro-RO").Numbers().decimalSeparator, ",");
  EXPECT_EQ(Culture::Get("es-ES").Numbers().groupSeparator, ".");
  // The table's variant holds only int64_t, double and float, so int, short and unsigned arguments
  // are tried here directly.
  EXPECT_EQ(Culture::Get("en-US").Number(1234, "N0"), "1,234");
  EXPECT_EQ(Culture::Get("en-US").Number(static_cast<short>(-12), "D3"), "-012");
  EXPECT_EQ(Culture::Get("en-US").Number(7u, "00"), "07");
}

}  // namespace
}  // namespace Kelvox::Platform
