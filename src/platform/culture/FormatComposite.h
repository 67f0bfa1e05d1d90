#pragma once
// Composite formats as the runtime's String.Format reads them: "{index[,alignment][:format]}" items filled from
// the arguments in a culture, "{{" and "}}" for literal braces. A misfit → Error(Format): an unclosed or stray
// brace, an index past the arguments, a malformed alignment, a brace inside an item's format, or a format the
// value refuses.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/culture/Culture.h"
#include "platform/culture/FormatArg.h"

namespace Kelvox::Platform {

// Alignments wider than this are refused, which bounds the text a short format can make.
constexpr int kMaxFormatAlignment = 1000;

std::string FormatComposite(const Culture& culture, std::string_view format, std::span<const FormatArg> args);
std::string FormatComposite(const Culture& culture, std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace Kelvox::Platform
