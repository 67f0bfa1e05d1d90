/*
 * Cuts the field at its first NUL, or keeps it whole when there is none, then tries strict UTF-8
 * before falling back to the code page.
 */
#include "platform/text/WireText.h"

#include <algorithm>
#include <optional>

#include "platform/text/Cp1250.h"
#include "platform/text/Utf8.h"

namespace Kelvox::Platform::Text {

std::string DecodeWireText(std::span<const uint8_t> field) {
  const auto end = std::ranges::find(field, uint8_t{0});
  const std::span<const uint8_t> text = field.first(static_cast<size_t>(end - field.begin()));
  if (std::optional<std::string> utf8 = DecodeUtf8Strict(text)) return std::move(*utf8);
  return DecodeCp1250(text);
}

}  // namespace Kelvox::Platform::Text
