#pragma once
// Custom numeric patterns as the runtime reads them: up to three sections (positive;negative;zero), digit
// placeholders 0 and #, the decimal point, group and scaling commas, %, ‰, exponents (E0, E+00, e-0), quoted
// literals and backslash escapes. Every other character is copied as it is.

#include <string>
#include <string_view>

#include "platform/culture/Culture.h"
#include "platform/culture/DecimalDigits.h"

namespace Kelvox::Platform {

std::string FormatCustomNumber(DecimalDigits number, std::string_view pattern, const NumberSymbols& symbols);

}  // namespace Kelvox::Platform
