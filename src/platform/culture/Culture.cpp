#include "platform/culture/Culture.h"

#include <array>
#include <cmath>

#include "platform/culture/DateFormatter.h"
#include "platform/culture/DecimalDigits.h"
#include "platform/culture/NumberFormatter.h"

// Doubles and floats are written from their shortest round-trip digits (the digits std::to_chars gives, which read
// back as the same value). N, F, P, E and custom patterns round half away from zero, judging a midpoint on the exact
// binary value: 2.675 under F2 is 2.67 (it is 2.67499999… in binary), while 0.125 is exactly a midpoint and gives
// 0.13. A result whose digits are all zero carries no minus sign (-0.001 under F2 is 0.00).

namespace Kelvox::Platform {

namespace {

constexpr std::string_view kInfinity = "\u221E";
constexpr std::string_view kNegativeInfinity = "-\u221E";
constexpr Culture kInvariant{"", NumberSymbols{}, DateSymbols{}};

constexpr Culture kEnglish{
    "en-US",
    NumberSymbols{.positiveInfinity = kInfinity,
                  .negativeInfinity = kNegativeInfinity,
                  .percentPositivePattern = "#%",
                  .percentNegativePattern = "-#%"},
    DateSymbols{.shortDatePattern = "M/d/yyyy", .shortTimePattern = "h:mm tt", .longTimePattern = "h:mm:ss tt"},
};

constexpr Culture kSpanish{
    "es-ES",
    NumberSymbols{.decimalSeparator = ",",
                  .groupSeparator = ".",
                  .positiveInfinity = kInfinity,
                  .negativeInfinity = kNegativeInfinity},
    DateSymbols{.shortDatePattern = "dd/MM/yyyy",
                .shortTimePattern = "H:mm",
                .longTimePattern = "H:mm:ss",
                .amDesignator = "a. m.",
                .pmDesignator = "p. m."},
};

constexpr Culture kRomanian{
    "ro-RO",
    NumberSymbols{.decimalSeparator = ",",
                  .groupSeparator = ".",
                  .positiveInfinity = kInfinity,
                  .negativeInfinity = kNegativeInfinity},
    DateSymbols{.shortDatePattern = "dd.MM.yyyy",
                .dateSeparator = ".",
                .amDesignator = "a.m.",
                .pmDesignator = "p.m."},
};

constexpr std::array<const Culture*, 3> kNamedCultures{&kEnglish, &kSpanish, &kRomanian};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

template <class F>
std::string FloatingNumber(F value, std::string_view format, const NumberSymbols& symbols) {
  // The runtime writes these symbols whatever the format asks for.
  if (std::isnan(value)) return std::string(symbols.nanSymbol);
  if (std::isinf(value)) return std::string(value > 0 ? symbols.positiveInfinity : symbols.negativeInfinity);
  return FormatNumber(DecimalDigits::Of(value), format, symbols);
}

}  // namespace

const Culture& Culture::Get(std::string_view name) {
  if (name.empty()) return kInvariant;
  for (const Culture* culture : kNamedCultures) {
    if (EqualsIgnoringAsciiCase(culture->Name(), name)) return *culture;
  }
  return kEnglish;
}

const Culture& Culture::Invariant() { return kInvariant; }

std::string Culture::Number(int64_t value, std::string_view format) const {
  return FormatNumber(DecimalDigits::Of(value), format, numbers_);
}

std::string Culture::Number(double value, std::string_view format) const {
  return FloatingNumber(value, format, numbers_);
}

std::string Culture::Number(float value, std::string_view format) const {
  return FloatingNumber(value, format, numbers_);
}

std::string Culture::Date(std::time_t instant, std::string_view pattern) const {
  return FormatDate(DateTimeFields::Local(instant), pattern, dates_);
}

std::string Culture::Date(const DateTimeFields& time, std::string_view pattern) const {
  return FormatDate(time, pattern, dates_);
}

}  // namespace Kelvox::Platform
