#pragma once
// A calendar date and wall-clock time to the second, as the date formatter reads it, and its conversions from
// an instant (seconds since 1970-01-01 UTC) in UTC or in the local time zone.

#include <ctime>

namespace Kelvox::Platform {

struct DateTimeFields {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const DateTimeFields&) const = default;

  // Both give Error(Argument) for an instant outside the years 1..9999 of the zone asked for.
  static DateTimeFields Utc(std::time_t instant);
  static DateTimeFields Local(std::time_t instant);
  // A real date of the proleptic Gregorian calendar in the years 1..9999 and a time of 00:00:00..23:59:59.
  bool Valid() const;
};

}  // namespace Kelvox::Platform
