#include "platform/culture/DecimalDigits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace Kelvox::Platform {

namespace {

void TrimTrailingZeros(std::string& digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

// Reads the scientific form of std::to_chars ("-1.2345e+03") into digits and scale.
DecimalDigits FromScientific(std::string_view text) {
  DecimalDigits number;
  size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  for (; at < text.size() && text[at] != 'e'; ++at) {
    if (text[at] != '.') number.digits.push_back(text[at]);
  }
  int exponent = 0;
  if (at < text.size()) {
    size_t from = at + 1;
    if (from < text.size() && text[from] == '+') ++from;
    std::from_chars(text.data() + from, text.data() + text.size(), exponent);
  }
  TrimTrailingZeros(number.digits);
  number.scale = exponent + 1;
  return number;
}

template <class F>
DecimalDigits OfFloating(F value, DecimalDigits::Source source) {
  DecimalDigits zero;
  zero.source = source;
  if (value == 0 || !std::isfinite(value)) return zero;
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  DecimalDigits number = FromScientific(std::string_view(buffer.data(), result.ptr));
  number.negative = std::signbit(value);
  number.source = source;
  number.exact = static_cast<double>(value);
  return number;
}

// Whether the exact binary value lies at or above the decimal tie that the shortest digits spell out (those digits
// end in the 5 being dropped). A double's exact expansion has at most 767 significant digits.
bool ExactReachesTie(const DecimalDigits& number) {
  std::array<char, 800> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(number.exact),
                                    std::chars_format::scientific, 770);
  if (result.ec != std::errc{}) return true;
  const DecimalDigits exact = FromScientific(std::string_view(buffer.data(), result.ptr));
  // Both strings start at the same leading digit (the digits may have been scaled by a power of ten, as for a
  // percentage, which leaves the strings alone), so their order is the order of the values.
  return exact.digits >= number.digits;
}

}  // namespace

DecimalDigits DecimalDigits::Of(int64_t value) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude);
  DecimalDigits number;
  if (magnitude == 0) return number;
  number.digits.assign(buffer.data(), result.ptr);
  number.scale = static_cast<int>(number.digits.size());
  TrimTrailingZeros(number.digits);
  number.negative = value < 0;
  return number;
}

DecimalDigits DecimalDigits::Of(double value) { return OfFloating(value, Source::Double); }

DecimalDigits DecimalDigits::Of(float value) { return OfFloating(value, Source::Float); }

void DecimalDigits::RoundTo(int count) {
  size_t kept = count > 0 ? std::min(static_cast<size_t>(count), digits.size()) : 0;
  bool roundsUp = count >= 0 && kept == static_cast<size_t>(count) && At(kept) >= '5';
  const bool shortestTie = roundsUp && At(kept) == '5' && kept + 1 == digits.size();
  if (shortestTie && source != Source::Integer) roundsUp = ExactReachesTie(*this);
  if (roundsUp) {
    while (kept > 0 && digits[kept - 1] == '9') --kept;
    if (kept > 0) {
      ++digits[kept - 1];
    } else {
      ++scale;
      digits[0] = '1';
      kept = 1;
    }
  } else {
    while (kept > 0 && digits[kept - 1] == '0') --kept;
  }
  digits.resize(kept);
  if (kept == 0) {
    scale = 0;
    negative = false;
  }
}

}  // namespace Kelvox::Platform
