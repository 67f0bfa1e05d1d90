#pragma once
// The fixed number and date cultures of the client (en-US, es-ES, ro-RO and the invariant one): their symbols and
// patterns, and the number and date texts the game shows, written the way the original runtime wrote them.

#include <concepts>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/culture/DateTimeFields.h"

namespace Kelvox::Platform {

struct NumberSymbols {
  std::string_view decimalSeparator = ".";
  std::string_view groupSeparator = ",";
  std::string_view negativeSign = "-";
  std::string_view positiveSign = "+";
  std::string_view percentSymbol = "%";
  std::string_view perMilleSymbol = "\u2030";
  std::string_view nanSymbol = "NaN";
  std::string_view positiveInfinity = "Infinity";
  std::string_view negativeInfinity = "-Infinity";
  // '#' stands for the number written without its sign.
  std::string_view percentPositivePattern = "# %";
  std::string_view percentNegativePattern = "-# %";
  int decimalDigits = 2;
  int percentDecimalDigits = 2;
  // Integer parts with fewer digits than this are written without group separators. All three cultures group
  // from four digits on: 1500 is "1,500", "1.500" and "1.500".
  int minimumGroupedDigits = 4;
};

struct DateSymbols {
  std::string_view shortDatePattern = "MM/dd/yyyy";
  std::string_view shortTimePattern = "HH:mm";
  std::string_view longTimePattern = "HH:mm:ss";
  std::string_view dateSeparator = "/";
  std::string_view timeSeparator = ":";
  std::string_view amDesignator = "AM";
  std::string_view pmDesignator = "PM";
};

class Culture {
 public:
  // "en-US", "es-ES" or "ro-RO" (any letter case); "" is the invariant culture; any other name gives en-US, the
  // culture the game falls back to for every language it does not know.
  static const Culture& Get(std::string_view name);
  static const Culture& Invariant();

  std::string_view Name() const { return name_; }
  const NumberSymbols& Numbers() const { return numbers_; }
  const DateSymbols& Dates() const { return dates_; }

  // A standard format (N, F, D, E, G, P, R with an optional precision up to 99) or a custom pattern ("#,##0",
  // "0.00", "+0;-0;0"); empty means "G". A format that does not fit the value → Error(Format).
  std::string Number(int64_t value, std::string_view format = {}) const;
  // Doubles and floats are formatted from their shortest round-trip digits; see Culture.cpp for the rounding.
  std::string Number(double value, std::string_view format = {}) const;
  std::string Number(float value, std::string_view format = {}) const;
  template <std::integral T>
    requires(!std::same_as<T, bool> && (std::is_signed_v<T> || sizeof(T) < sizeof(int64_t)))
  std::string Number(T value, std::string_view format = {}) const {
    return Number(static_cast<int64_t>(value), format);
  }

  // A standard pattern ("d", "t", "T", "g", "G", "s"; empty is "G") or a custom one ("dd.MM.yyyy HH:mm").
  // The instant is shown in the local time zone. A misfit pattern → Error(Format); a date outside the years
  // 1..9999 → Error(Argument).
  std::string Date(std::time_t instant, std::string_view pattern) const;
  std::string Date(const DateTimeFields& time, std::string_view pattern) const;

  constexpr Culture(std::string_view name, NumberSymbols numbers, DateSymbols dates)
      : name_(name), numbers_(numbers), dates_(dates) {}

 private:
  std::string_view name_;
  NumberSymbols numbers_;
  DateSymbols dates_;
};

}  // namespace Kelvox::Platform
