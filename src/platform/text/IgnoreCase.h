#pragma once
// The one case-insensitive comparison of the client: ordinal, ignoring case, as the original runtime compared
// names and paths (each character's simple upper-case mapping, no culture rules), with a hasher that agrees with
// it, so maps keyed by paths can ignore the letter case of the asked key.

#include <cstddef>
#include <string_view>

namespace Kelvox::Platform::Text {

// True when both texts hold the same characters once each is mapped to upper case ("Ă" equals "ă", "ß" only
// "ß"). Invalid UTF-8 bytes compare as themselves, never equal to a character.
bool EqualsIgnoreCaseOrdinal(std::string_view a, std::string_view b);

// True when `part` occurs in `text`, starting at a character, under the same comparison; an empty part occurs
// in every text.
bool ContainsIgnoreCaseOrdinal(std::string_view text, std::string_view part);

// Equal under EqualsIgnoreCaseOrdinal gives equal hashes.
size_t HashIgnoreCaseOrdinal(std::string_view text);

// For unordered containers keyed by text; transparent, so string_view keys look up without a copy.
struct IgnoreCaseOrdinalHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return HashIgnoreCaseOrdinal(text); }
};
struct IgnoreCaseOrdinalEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return EqualsIgnoreCaseOrdinal(a, b); }
};

}  // namespace Kelvox::Platform::Text
