#pragma once
// Writes a number's decimal digits under a numeric format string with a culture's symbols: the standard
// formats (a letter and an optional precision) here, custom patterns through CustomNumberFormat.

#include <string>
#include <string_view>

#include "platform/culture/Culture.h"
#include "platform/culture/DecimalDigits.h"

namespace Kelvox::Platform {

// Format strings longer than this are refused (Error(Format)), which bounds the work and the text they make.
constexpr size_t kMaxNumberFormatLength = 1024;

std::string FormatNumber(DecimalDigits number, std::string_view format, const NumberSymbols& symbols);

// The digits of `value` zero-padded to `minimumDigits`, for exponents.
void AppendPaddedDigits(std::string& out, int value, int minimumDigits);

}  // namespace Kelvox::Platform
