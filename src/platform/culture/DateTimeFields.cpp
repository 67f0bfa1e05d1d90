/*
 * Splits an instant into calendar fields, by plain arithmetic for UTC and through localtime_r for
 * local time, and checks whether given fields form a real date and time. Both conversions throw
 * Error(Argument) when the result would leave the years 1 to 9999.
 */
#include "platform/culture/DateTimeFields.h"

#include <cstdint>
#include <time.h>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

namespace {

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;
constexpr int64_t kSecondsPerDay = 86'400;
// Seconds from 1970-01-01T00:00:00 back to 0001-01-01T00:00:00 and on to 9999-12-31T23:59:59.
constexpr int64_t kFirstInstant = -62'135'596'800;
constexpr int64_t kLastInstant = 253'402'300'799;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table, so it must be 1 to 12; Valid tests it before calling.
int DaysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// The civil date of a day count since 1970-01-01, by eras of 400 years that start on 1 March, so that the
// leap day is the last day of its year.
DateTimeFields CivilFromDays(int64_t days) {
  constexpr int64_t kDaysPerEra = 146'097;
  constexpr int64_t kEpochShift = 719'468;  // days from 0000-03-01 to 1970-01-01
  days += kEpochShift;
  const int64_t era = (days >= 0 ? days : days - (kDaysPerEra - 1)) / kDaysPerEra;
  const int64_t dayOfEra = days - era * kDaysPerEra;
  // Leap days are taken out before dividing by 365. The era's last day, 146096, becomes 146096 -
  // 100 + 4 - 1 = 145999, which gives year 399 instead of 400.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / (kDaysPerEra - 1)) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Counted from March, each five months span 153 days. For 1970-01-01 dayOfYear is 306, so
  // shiftedMonth is 1532 / 153 = 10, the day is 306 - 306 + 1 = 1 and the month 10 - 9 = 1.
  // January and February belong to the next civil year, hence the 1 added to the year below.
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  DateTimeFields fields;
  fields.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  fields.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  fields.year = static_cast<int>(yearOfEra + era * 400 + (fields.month <= 2 ? 1 : 0));
  return fields;
}

[[noreturn]] void ThrowOutOfRange() {
  throw Error(ErrorKind::Argument, "The instant lies outside the years 1 to 9999.");
}

}  // namespace

DateTimeFields DateTimeFields::Utc(std::time_t instant) {
  const auto seconds = static_cast<int64_t>(instant);
  if (seconds < kFirstInstant || seconds > kLastInstant) ThrowOutOfRange();
  // Integer division truncates towards zero, so negative seconds are shifted first. Instant -1
  // gives day -1 and second 86399, which is 23:59:59 on 1969-12-31.
  const int64_t days = (seconds >= 0 ? seconds : seconds - (kSecondsPerDay - 1)) / kSecondsPerDay;
  const int64_t secondOfDay = seconds - days * kSecondsPerDay;
  DateTimeFields fields = CivilFromDays(days);
  fields.hour = static_cast<int>(secondOfDay / 3600);
  fields.minute = static_cast<int>(secondOfDay / 60 % 60);
  fields.second = static_cast<int>(secondOfDay % 60);
  return fields;
}

DateTimeFields DateTimeFields::Local(std::time_t instant) {
  std::tm local{};
  if (localtime_r(&instant, &local) == nullptr) ThrowOutOfRange();
  constexpr int kTmYearBase = 1900;
  // The year is tested after the conversion, because the zone offset can carry an instant across
  // either bound.
  if (local.tm_year > kLastYear - kTmYearBase || local.tm_year < kFirstYear - kTmYearBase) ThrowOutOfRange();
  DateTimeFields fields;
  fields.year = local.tm_year + kTmYearBase;
  fields.month = local.tm_mon + 1;
  fields.day = local.tm_mday;
  fields.hour = local.tm_hour;
  fields.minute = local.tm_min;
  // A leap second reads as the last second of its minute, as the runtime's calendar has none.
  fields.second = local.tm_sec < 60 ? local.tm_sec : 59;
  return fields;
}

bool DateTimeFields::Valid() const {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

}  // namespace Kelvox::Platform
