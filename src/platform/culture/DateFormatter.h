#pragma once
// Writes a date and time under a standard date pattern (one letter: d, t, T, g, G, s) or a custom one, the way
// the runtime does: d dd M MM y yy yyyy… h hh H HH m mm s ss f… F… t tt, ':' and '/' as the culture's separators,
// quoted literals, '\' escapes and '%' for a lone custom letter. Names of days and months, eras and time-zone
// offsets are not supported (Error(Format)).

#include <string>
#include <string_view>

#include "platform/culture/Culture.h"
#include "platform/culture/DateTimeFields.h"

namespace Kelvox::Platform {

std::string FormatDate(const DateTimeFields& time, std::string_view pattern, const DateSymbols& symbols);

}  // namespace Kelvox::Platform
