#pragma once
// The text rule of the wire: a text field ends at its first NUL, and is UTF-8 when it is well-formed UTF-8,
// code page 1250 otherwise (older peers send the code page).

#include <cstdint>
#include <span>
#include <string>

namespace Kelvox::Platform::Text {

// Always valid UTF-8 without NUL, whatever the bytes.
std::string DecodeWireText(std::span<const uint8_t> field);

}  // namespace Kelvox::Platform::Text
