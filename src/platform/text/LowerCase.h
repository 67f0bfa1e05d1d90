#pragma once
// Culture-free lower-casing, as the original runtime's invariant culture did it: each character's simple
// lower-case mapping on its own ("Ș" becomes "ș", "İ" becomes "i", "ẞ" becomes "ß"), with no language rules and
// no change in the number of characters. Texts that must match after lower-casing (the associated
// data of a protected password) are built with it on both sides.

#include <string>
#include <string_view>

namespace Kelvox::Platform::Text {

// The text with every character replaced by its simple lower-case mapping. Invalid UTF-8 bytes are kept as they
// are, so a text is never shortened or merged with its neighbour.
std::string ToLowerInvariant(std::string_view utf8);

}  // namespace Kelvox::Platform::Text
