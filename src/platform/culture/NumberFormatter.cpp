/*
 * Turns a number's digits and scale into text. The format is first parsed as a letter with an
 * optional precision; a match picks a writer from a table, while anything else goes to the custom
 * pattern code. Writers that round do so before they append the sign, because rounding can raise
 * the scale by one or turn the number into an unsigned zero. They change the number in place,
 * which is why the entry point takes it by value.
 */
#include "platform/culture/NumberFormatter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "platform/core/Error.h"
#include "platform/culture/CustomNumberFormat.h"

namespace Kelvox::Platform {

namespace {

constexpr int kMaxPrecision = 99;
constexpr int kGroupSize = 3;
constexpr int kDefaultExponentialDecimals = 6;
constexpr int kExponentialExponentDigits = 3;
constexpr int kGeneralExponentDigits = 2;
// G switches to exponent notation only below 10^-5 (scale -4) or past this many integer digits.
constexpr int kDoubleGeneralDigits = 15;
constexpr int kFloatGeneralDigits = 7;
constexpr int kGeneralSmallestScale = -3;

struct StandardFormat {
  char letter = 'G';
  int precision = -1;  // -1 when the format names none
};

[[noreturn]] void ThrowFormat(std::string_view what) { throw Error(ErrorKind::Format, std::string(what)); }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A letter alone or followed only by digits is a standard format; anything else is a custom pattern.
std::optional<StandardFormat> ParseStandard(std::string_view format) {
  // An empty format acts as G without a precision.
  if (format.empty()) return StandardFormat{};
  if (!IsAsciiLetter(format[0])) return std::nullopt;
  const std::string_view digits = format.substr(1);
  // A letter followed by something other than digits, such as "F2x", is left to the custom
  // patterns rather than refused.
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
  StandardFormat standard{format[0], -1};
  if (digits.empty()) return standard;
  standard.precision = 0;
  for (const char digit : digits) {
    standard.precision = standard.precision * 10 + (digit - '0');
    // Tested at each digit, so a long run of digits throws before the int can overflow. Leading
    // zeros add nothing: F007 has precision 7.
    if (standard.precision > kMaxPrecision) ThrowFormat("The format precision is above 99.");
  }
  return standard;
}

void AppendSign(std::string& out, const DecimalDigits& number, const NumberSymbols& symbols) {
  if (number.negative) out += symbols.negativeSign;
}

// The integer part (digits past the last significant one are zeros), then `decimals` fraction digits.
void AppendFixed(std::string& out, const DecimalDigits& number, int decimals, bool grouped,
                 const NumberSymbols& symbols) {
  // The cursor runs through the significant digits across both parts, and zeros fill in once they
  // are used up. Digits "12345" with scale 4 and two decimals give 1234 and 50; digits "5" with
  // scale 3 give 500.
  size_t cursor = 0;
  if (number.scale > 0) {
    const int integerDigits = number.scale;
    // The scale is the one after rounding, so 999.999 under N2 counts as four integer digits here.
    const bool separate = grouped && integerDigits >= symbols.minimumGroupedDigits;
    for (int left = integerDigits; left > 0; --left) {
      out += number.At(cursor) != '\0' ? number.digits[cursor++] : '0';
      // The count still includes the digit just written, so a separator follows when a multiple of
      // three digits remains: with seven digits, after the first and the fourth.
      if (separate && left > 1 && (left - 1) % kGroupSize == 0) out += symbols.groupSeparator;
    }
  } else {
    out += '0';
  }
  if (decimals <= 0) return;
  out += symbols.decimalSeparator;
  // A negative scale means zeros between the point and the first digit: 0.0012 has scale -2, so
  // four decimals are two zeros and then 12.
  const int leadingZeros = number.scale < 0 ? std::min(-number.scale, decimals) : 0;
  out.append(static_cast<size_t>(leadingZeros), '0');
  for (int left = decimals - leadingZeros; left > 0; --left) {
    out += number.At(cursor) != '\0' ? number.digits[cursor++] : '0';
  }
}

void AppendExponent(std::string& out, int exponent, char letter, int minimumDigits, const NumberSymbols& symbols) {
  out += letter;
  out += exponent < 0 ? symbols.negativeSign : symbols.positiveSign;
  AppendPaddedDigits(out, exponent < 0 ? -exponent : exponent, minimumDigits);
}

// Plain digits while the number has at most `maxDigits` integer digits and is not below 10^-4, else one digit,
// the fraction and an exponent.
void AppendGeneral(std::string& out, const DecimalDigits& number, int maxDigits, char exponentLetter,
                   const NumberSymbols& symbols) {
  int position = number.scale;
  // 0.0001 has scale -3 and stays plain; 0.00001 has scale -4 and becomes 1E-05. In exponent form
  // one digit goes before the point, whatever the scale.
  const bool scientific = position > maxDigits || position < kGeneralSmallestScale;
  if (scientific) position = 1;
  size_t cursor = 0;
  if (position > 0) {
    for (; position > 0; --position) out += number.At(cursor) != '\0' ? number.digits[cursor++] : '0';
  } else {
    out += '0';
  }
  // The separator is written only when a digit follows it, so 5 gets none. For 0.0012 the position
  // is -2, which puts two zeros before 12.
  if (number.At(cursor) != '\0' || position < 0) {
    out += symbols.decimalSeparator;
    out.append(static_cast<size_t>(-std::min(position, 0)), '0');
    out.append(number.digits, cursor);
  }
  if (scientific) AppendExponent(out, number.scale - 1, exponentLetter, kGeneralExponentDigits, symbols);
}

using StandardWriter = void (*)(std::string& out, DecimalDigits& number, StandardFormat format,
                                const NumberSymbols& symbols);

void WriteFixed(std::string& out, DecimalDigits& number, StandardFormat format, const NumberSymbols& symbols) {
  const int decimals = format.precision < 0 ? symbols.decimalDigits : format.precision;
  // The scale counts the integer digits, so adding the decimals gives the number of digits to
  // keep: 12.345 has scale 2, and F1 keeps three digits, 12.3. A negative sum, as for 0.001 under
  // F1, leaves zero.
  number.RoundTo(number.scale + decimals);
  AppendSign(out, number, symbols);
  AppendFixed(out, number, decimals, false, symbols);
}

void WriteGrouped(std::string& out, DecimalDigits& number, StandardFormat format, const NumberSymbols& symbols) {
  const int decimals = format.precision < 0 ? symbols.decimalDigits : format.precision;
  number.RoundTo(number.scale + decimals);
  AppendSign(out, number, symbols);
  AppendFixed(out, number, decimals, true, symbols);
}

void WritePercent(std::string& out, DecimalDigits& number, StandardFormat format, const NumberSymbols& symbols) {
  const int decimals = format.precision < 0 ? symbols.percentDecimalDigits : format.precision;
  // Raising the scale by 2 multiplies by 100 without touching the digits: 0.125 with scale 0
  // becomes 12.5 with scale 2.
  if (!number.Zero()) number.scale += 2;
  number.RoundTo(number.scale + decimals);
  // Chosen after rounding, so a negative value that rounds to zero takes the positive pattern. In
  // a pattern # stands for the number, % for the culture's percent symbol and - for its negative
  // sign; other characters are copied.
  const std::string_view pattern = number.negative ? symbols.percentNegativePattern : symbols.percentPositivePattern;
  for (const char c : pattern) {
    if (c == '#') {
      AppendFixed(out, number, decimals, true, symbols);
    } else if (c == '%') {
      out += symbols.percentSymbol;
    } else if (c == '-') {
      out += symbols.negativeSign;
    } else {
      out += c;
    }
  }
}

void WriteDecimal(std::string& out, DecimalDigits& number, StandardFormat format, const NumberSymbols& symbols) {
  if (number.source != DecimalDigits::Source::Integer) ThrowFormat("D applies to integers only.");
  // Zero has scale 0 but is written as one digit, so D3 puts two zeros before it. The sign does
  // not count towards the precision: -5 under D3 is -005.
  const int digits = std::max(number.scale, 1);
  AppendSign(out, number, symbols);
  out.append(static_cast<size_t>(std::max(format.precision - digits, 0)), '0');
  if (number.Zero()) {
    out += '0';
    return;
  }
  out += number.digits;
  // Puts back the zeros trimmed from the digits: 1200 is held as "12" with scale 4, so two are
  // added.
  out.append(static_cast<size_t>(number.scale) - number.digits.size(), '0');
}

void WriteExponential(std::string& out, DecimalDigits& number, StandardFormat format, const NumberSymbols& symbols) {
  const int decimals = format.precision < 0 ? kDefaultExponentialDecimals : format.precision;
  // One digit stands before the point, hence the + 1: 1234.5 under E2 keeps 123 and gives
  // 1.23E+003.
  number.RoundTo(decimals + 1);
  AppendSign(out, number, symbols);
  out += number.Zero() ? '0' : number.digits[0];
  if (decimals > 0) {
    out += symbols.decimalSeparator;
    for (int i = 1; i <= decimals; ++i) out += number.At(static_cast<size_t>(i)) != '\0' ? number.digits[i] : '0';
  }
  // The scale places the point before the first digit and this form places it after, so the
  // exponent is one less. It is read after rounding: 9.99 under E1 becomes 1.0E+001.
  const int exponent = number.Zero() ? 0 : number.scale - 1;
  AppendExponent(out, exponent, format.letter == 'e' ? 'e' : 'E', kExponentialExponentDigits, symbols);
}

int ShortestGeneralDigits(const DecimalDigits& number) {
  const int threshold =
      number.source == DecimalDigits::Source::Float ? kFloatGeneralDigits : kDoubleGeneralDigits;
  // A shortest form longer than the threshold raises the limit, so rounding drops none of its
  // digits: the double 0.30000000000000004 keeps all 17. A one-digit 10^15 has scale 16, past the
  // limit of 15, and is written 1E+15.
  return std::max(static_cast<int>(number.digits.size()), threshold);
}

void WriteGeneral(std::string& out, DecimalDigits& number, StandardFormat format, const NumberSymbols& symbols) {
  const char exponentLetter = format.letter == 'g' ? 'e' : 'E';
  // A precision of 0 counts as none here and below, so G0 writes the same as G.
  if (format.precision < 1 && number.source == DecimalDigits::Source::Integer) {
    AppendSign(out, number, symbols);
    AppendFixed(out, number, 0, false, symbols);
    return;
  }
  const int maxDigits = format.precision < 1 ? ShortestGeneralDigits(number) : format.precision;
  number.RoundTo(maxDigits);
  AppendSign(out, number, symbols);
  AppendGeneral(out, number, maxDigits, exponentLetter, symbols);
}

void WriteRoundTrip(std::string& out, DecimalDigits& number, StandardFormat format, const NumberSymbols& symbols) {
  if (number.source == DecimalDigits::Source::Integer) ThrowFormat("R applies to floating-point numbers only.");
  // Drops the requested precision, so R5 writes the same as R, but keeps the letter's case for the
  // exponent.
  WriteGeneral(out, number, StandardFormat{format.letter == 'r' ? 'g' : 'G', -1}, symbols);
}

struct StandardEntry {
  char letter = '\0';
  StandardWriter writer = nullptr;
};

constexpr std::array<StandardEntry, 7> kStandardFormats{{
    {'D', WriteDecimal},
    {'E', WriteExponential},
    {'F', WriteFixed},
    {'G', WriteGeneral},
    {'N', WriteGrouped},
    {'P', WritePercent},
    {'R', WriteRoundTrip},
}};

}  // namespace

void AppendPaddedDigits(std::string& out, int value, int minimumDigits) {
  std::array<char, 16> buffer{};
  // Sixteen characters hold any 32-bit int with its sign. A value longer than the minimum is
  // written whole: with a minimum of 2, 5 gives 05 and 308 stays 308.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  const auto length = static_cast<int>(result.ptr - buffer.data());
  out.append(static_cast<size_t>(std::max(minimumDigits - length, 0)), '0');
  out.append(buffer.data(), result.ptr);
}

std::string FormatNumber(DecimalDigits number, std::string_view format, const NumberSymbols& symbols) {
  if (format.size() > kMaxNumberFormatLength) ThrowFormat("The number format is too long.");
  const std::optional<StandardFormat> standard = ParseStandard(format);
  if (!standard) return FormatCustomNumber(std::move(number), format, symbols);
  // Lower case finds the same writer, but the letter is passed on as written, since E, G and R
  // take the exponent's case from it.
  const auto entry = std::find_if(kStandardFormats.begin(), kStandardFormats.end(),
                                  [&](const StandardEntry& e) { return e.letter == Upper(standard->letter); });
  // A letter outside the table, such as X, throws here instead of falling back to a custom
  // pattern.
  if (entry == kStandardFormats.end()) ThrowFormat("The standard number format is not supported.");
  std::string out;
  entry->writer(out, number, *standard, symbols);
  return out;
}

}  // namespace Kelvox::Platform
