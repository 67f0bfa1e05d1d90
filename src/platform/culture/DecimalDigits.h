#pragma once
// A number as the formatters see it: its significant decimal digits, the place of the decimal point and the sign,
// with the runtime's rounding: half away from zero, judged on the exact binary value of a double or float (2.675 is
// really 2.67499999…, so it rounds down to 2.67; 2.5 is exact and rounds up to 3).

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kelvox::Platform {

struct DecimalDigits {
  // The value is 0.d1d2d3… × 10^scale. No leading or trailing '0'; empty for zero.
  std::string digits{};
  int scale = 0;
  // Never set for zero: a number that is or rounds to zero is written without a minus sign.
  bool negative = false;
  // Integers take D and write every digit under G; doubles and floats switch G to exponent notation past 15 and
  // 7 integer digits.
  enum class Source { Integer, Double, Float };
  Source source = Source::Integer;
  // The floating value the digits came from (a float widened exactly), for judging ties in RoundTo.
  double exact = 0;

  static DecimalDigits Of(int64_t value);
  // The shortest digits that read back as the same double or float (finite values only).
  static DecimalDigits Of(double value);
  static DecimalDigits Of(float value);

  // The digit at `index`, or '\0' past the last one.
  char At(size_t index) const { return index < digits.size() ? digits[index] : '\0'; }
  bool Zero() const { return digits.empty(); }

  // Keeps the first `count` digits; the dropped part rounds the last kept digit up when it is half a unit or more
  // of the exact value. A count of zero keeps only a carry (0.5 → 1); a negative count gives zero.
  void RoundTo(int count);
};

}  // namespace Kelvox::Platform
