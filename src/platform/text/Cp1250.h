#pragma once
// Windows code page 1250, the Central European code page that older servers and clients send text in.
// Decoding maps every byte (the five unassigned ones to the C1 controls of the same value); encoding folds the
// Romanian comma-below letters to the cedilla forms the code page has and writes "?" for what it cannot hold.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ByteWriter.h"

namespace Kelvox::Platform::Text {

// Code page 1250 bytes as UTF-8. Total: every input decodes.
std::string DecodeCp1250(std::span<const uint8_t> bytes);

// UTF-8 as code page 1250. A character the code page lacks becomes one "?" per UTF-16 unit (two for a character
// beyond the BMP) and each invalid UTF-8 byte one "?", so the output has exactly Utf16Units(utf8) bytes.
std::vector<uint8_t> EncodeCp1250Folded(std::string_view utf8);
// The same, written straight into `out` (a fixed writer over wiped memory keeps a password out of plain buffers).
void EncodeCp1250FoldedInto(std::string_view utf8, ByteWriter& out);

}  // namespace Kelvox::Platform::Text
