/*
 * Checks how dates are written for each culture, which patterns and dates are refused, and how
 * instants become calendar fields. Most tests run a table of culture, fields and pattern through
 * Culture::Date and compare the text. The last ones start from a time_t, converted either to UTC
 * or to local time. Local time depends on the process-wide TZ variable, which a scoped helper sets
 * and then puts back.
 */
#include "platform/culture/Culture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/culture/DateTimeFields.h"

namespace Kelvox::Platform {
namespace {

// The fields run year, month, day, hour, minute, second. The one-digit values here show where a
// pattern pads with zeros.
constexpr DateTimeFields kAfternoon{2024, 3, 7, 15, 4, 9};
// Hour 0 is 12 AM on a twelve-hour clock.
constexpr DateTimeFields kPastMidnight{2024, 12, 25, 0, 5, 0};
// Noon must be 12 PM, and year 5 shows how short years are padded.
constexpr DateTimeFields kNoon{5, 11, 30, 12, 0, 0};

struct DateCase {
  const char* culture = "";
  DateTimeFields time{};
  const char* pattern = "";
  const char* expected = "";
};

// A single letter picks one of the culture's own patterns, and an empty pattern writes the same as
// "G". The "s" form keeps its dashes even for ro-RO, which otherwise puts dots between the parts
// of a date.
TEST(CultureDateTest, WritesEachCulturesStandardPatterns) {
  const std::vector<DateCase> cases{
      {"en-US", kAfternoon, "d", "3/7/2024"},
      {"es-ES", kAfternoon, "d", "07/03/2024"},
      {"ro-RO", kAfternoon, "d", "07.03.2024"},
      {"", kAfternoon, "d", "03/07/2024"},
      {"en-US", kAfternoon, "g", "3/7/2024 3:04 PM"},
      {"es-ES", kAfternoon, "g", "07/03/2024 15:04"},
      {"ro-RO", kAfternoon, "g", "07.03.2024 15:04"},
      {"en-US", kAfternoon, "G", "3/7/2024 3:04:09 PM"},
      {"es-ES", kAfternoon, "G", "07/03/2024 15:04:09"},
      {"ro-RO", kAfternoon, "", "07.03.2024 15:04:09"},
      {"en-US", kPastMidnight, "t", "12:05 AM"},
      {"es-ES", kPastMidnight, "t", "0:05"},
      {"ro-RO", kPastMidnight, "t", "00:05"},
      {"en-US", kNoon, "T", "12:00:00 PM"},
      {"en-US", kNoon, "d", "11/30/0005"},
      {"ro-RO", kAfternoon, "s", "2024-03-07T15:04:09"},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(Culture::Get(c.culture).Date(c.time, c.pattern), c.expected) << c.culture << " \"" << c.pattern << "\"";
  }
}

// A slash stands for the culture's date separator, so "dd/MM/yyyy" gives dots in ro-RO, while a
// dot is written as it is. A lone letter needs a percent sign, since "d" by itself names a
// standard pattern. Quotes and backslashes mark literal text, and 'it''s' is two quoted runs side
// by side, giving "its". The fields hold no fractions, so "fff" writes zeros and "FFF" drops them
// together with the point.
TEST(CultureDateTest, FollowsCustomPatterns) {
  const std::vector<DateCase> cases{
      {"en-US", kAfternoon, "dd.MM.yyyy", "07.03.2024"},
      {"ro-RO", kAfternoon, "dd.MM.yyyy", "07.03.2024"},
      {"en-US", kAfternoon, "dd/MM/yyyy", "07/03/2024"},
      {"ro-RO", kAfternoon, "dd/MM/yyyy", "07.03.2024"},
      {"en-US", kAfternoon, "HH:mm:ss", "15:04:09"},
      {"ro-RO", kAfternoon, "h:mm tt", "3:04 p.m."},
      {"es-ES", kPastMidnight, "hh:mm tt", "12:05 a. m."},
      {"en-US", kAfternoon, "%d", "7"},
      {"en-US", kAfternoon, "%M", "3"},
      {"en-US", kAfternoon, "%t", "P"},
      {"en-US", kAfternoon, "yy", "24"},
      {"en-US", kNoon, "yy", "05"},
      {"en-US", kNoon, "yyy", "005"},
      {"en-US", kNoon, "yyyy", "0005"},
      {"en-US", kNoon, "%y", "5"},
      {"en-US", kAfternoon, "HHH:mmm", "15:04"},
      {"en-US", kAfternoon, "'Day' d", "Day 7"},
      {"en-US", kAfternoon, "\"at\" H\\h", "at 15h"},
      {"en-US", kAfternoon, "'it''s' d", "its 7"},
      {"en-US", kAfternoon, "\\d d", "d 7"},
      {"en-US", kAfternoon, "HH:mm:ss.fff", "15:04:09.000"},
      {"en-US", kAfternoon, "HH:mm:ss.FFF", "15:04:09"},
      {"en-US", kAfternoon, "yyyy-MM-ddTHH", "2024-03-07T15"},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(Culture::Get(c.culture).Date(c.time, c.pattern), c.expected) << c.culture << " \"" << c.pattern << "\"";
  }
}

TEST(CultureDateTest, RejectsPatternsItCannotWrite) {
  // Among these are day and month names, zone offsets, unclosed quotes, a backslash with nothing
  // after it and too many fraction digits. "y" is refused alone although "%y" works, because one
  // letter is looked up as a standard pattern.
  const std::vector<const char*> patterns{"dddd", "ddd", "MMM", "MMMM", "zzz", "K", "g yyyy", "'open", "a\\",
                                          "ffffffff", "x", "y", "%", "%%", "D", "\"x\\"};
  for (const char* pattern : patterns) {
    try {
      Culture::Get("en-US").Date(kAfternoon, pattern);
      ADD_FAILURE() << "\"" << pattern << "\" was accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::Format) << pattern;
    }
  }
}

TEST(CultureDateTest, RejectsDatesThatDoNotExist) {
  // All fields are checked, even those the pattern does not write: hour 24 is refused under "d".
  // 1900 was no leap year, being divisible by 100 but not by 400, while 2000 below was one.
  const std::vector<DateTimeFields> invalid{
      {2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2024, 4, 31, 0, 0, 0}, {0, 1, 1, 0, 0, 0},
      {10000, 1, 1, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0},
      {2024, 1, 1, 0, 0, -1},
  };
  for (const DateTimeFields& time : invalid) {
    try {
      Culture::Get("ro-RO").Date(time, "d");
      ADD_FAILURE() << time.year << "-" << time.month << "-" << time.day << " was accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::Argument);
    }
  }
  EXPECT_EQ(Culture::Get("ro-RO").Date(DateTimeFields{2000, 2, 29, 0, 0, 0}, "d"), "29.02.2000");
  EXPECT_EQ(Culture::Get("ro-RO").Date(DateTimeFields{2024, 2, 29, 23, 59, 59}, "d"), "29.02.2024");
}

TEST(CultureDateTest, ConvertsInstantsToUtcFields) {
  // Instants before 1970 must round down to the earlier day, so -1 is the last second of 1969. The
  // last two rows are the ends of the range, year 1 to year 9999, and one second beyond either
  // throws.
  const std::vector<std::pair<std::time_t, DateTimeFields>> cases{
      {0, {1970, 1, 1, 0, 0, 0}},
      {-1, {1969, 12, 31, 23, 59, 59}},
      {951'782'400, {2000, 2, 29, 0, 0, 0}},
      {1'709'823'849, {2024, 3, 7, 15, 4, 9}},
      {-62'135'596'800, {1, 1, 1, 0, 0, 0}},
      {253'402'300'799, {9999, 12, 31, 23, 59, 59}},
  };
  for (const auto& [instant, fields] : cases) EXPECT_EQ(DateTimeFields::Utc(instant), fields) << instant;
  EXPECT_THROW(DateTimeFields::Utc(253'402'300'800), Error);
  EXPECT_THROW(DateTimeFields::Utc(-62'135'596'801), Error);
}

// Sets the process time zone to a fixed POSIX rule for one test, so local time is known without a zone database.
class FixedTimeZone {
 public:
  explicit FixedTimeZone(const char* rule) {
    // The value is copied before setenv, which may invalidate the pointer from getenv.
    if (const char* current = std::getenv("TZ"); current != nullptr) saved_ = current;
    setenv("TZ", rule, 1);
    // The C library reads TZ again here, so the new rule takes effect for conversions to local
    // time.
    tzset();
  }
  ~FixedTimeZone() {
    // An unset TZ and an empty one mean different things, so a variable that was not there is
    // removed instead of set to empty text.
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // A copy would restore the variable a second time, perhaps while another zone is in force.
  FixedTimeZone(const FixedTimeZone&) = delete;
  FixedTimeZone& operator=(const FixedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST(CultureDateTest, ShowsInstantsInTheLocalTimeZone) {
  constexpr std::time_t kInstant = 1'709'823'849;  // 2024-03-07 15:04:09 UTC
  {
    // POSIX rules give what is added to local time to reach UTC, so the sign looks reversed:
    // "KLV-2" is two hours ahead, and 15:04 becomes 17:04.
    const FixedTimeZone zone("KLV-2");
    EXPECT_EQ(DateTimeFields::Local(kInstant), (DateTimeFields{2024, 3, 7, 17, 4, 9}));
    EXPECT_EQ(Culture::Get("ro-RO").Date(kInstant, "g"), "07.03.2024 17:04");
  }
  {
    // This zone is nine and a half hours behind: 15:04 becomes 5:34, and the epoch falls at 14:30
    // on the day before.
    const FixedTimeZone zone("KLV+9:30");
    EXPECT_EQ(Culture::Get("en-US").Date(kInstant, "g"), "3/7/2024 5:34 AM");
    EXPECT_EQ(Culture::Get("es-ES").Date(std::time_t{0}, "dd.MM.yyyy HH:mm"), "31.12.1969 14:30");
  }
}

}  // namespace
}  // namespace Kelvox::Platform
