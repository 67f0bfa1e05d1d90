/*
 * Turns the map announcement from a chat text into an index, a map key and two coordinates. The
 * text is cut into space-separated views, each number is checked and converted on its own, and one
 * bad part rejects the whole command. The map name is copied only once everything else has passed.
 */
#include "protocol/WorldMapCommand.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace Kelvox::Network {

namespace {

constexpr size_t Parts = 5;
constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t Int32Min = std::numeric_limits<int32_t>::min();

// The text's parts between runs of spaces; one more than `Parts` is enough to tell that there are too many.
struct Split {
  std::array<std::string_view, Parts + 1> parts{};
  size_t count = 0;
};

Split SplitOnSpaces(std::string_view text) {
  Split split;
  size_t offset = 0;
  while (split.count < split.parts.size()) {
    offset = text.find_first_not_of(' ', offset);
    if (offset == std::string_view::npos) break;
    // The last part has no space after it, so the end is clamped to the text's size.
    const size_t end = std::min(text.find(' ', offset), text.size());
    split.parts[split.count++] = text.substr(offset, end - offset);
    offset = end;
  }
  return split;
}

// Decimal digits only, at most `limit`; the check comes before each step, so nothing can overflow.
std::optional<int64_t> Digits(std::string_view text, int64_t limit) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // With limit 2147483647 and value 214748364, a 7 gives (limit - 7) / 10 = 214748364 and
    // passes; an 8 gives 214748363 and is refused.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<int32_t> MapIndex(std::string_view text) {
  const std::optional<int64_t> value = Digits(text, Int32Max);
  if (!value || *value == 0) return std::nullopt;
  return static_cast<int32_t>(*value);
}

std::optional<int32_t> Coordinate(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  // The negative side reaches one further, to 2147483648. It is negated as int64, so -2147483648
  // fits the cast.
  const std::optional<int64_t> magnitude = Digits(text, negative ? -Int32Min : Int32Max);
  if (!magnitude) return std::nullopt;
  return static_cast<int32_t>(negative ? -*magnitude : *magnitude);
}

}  // namespace

bool WorldMapCommand::Announces(std::string_view text) {
  // The size test comes first, so the index after the word is in range.
  return text.size() > Word.size() && text.starts_with(Word) && text[Word.size()] == ' ';
}

std::optional<WorldMapCommand> WorldMapCommand::Parse(std::string_view text) {
  const Split split = SplitOnSpaces(text);
  if (split.count != Parts || split.parts[0] != Word) return std::nullopt;
  const std::optional<int32_t> index = MapIndex(split.parts[1]);
  const std::optional<int32_t> x = Coordinate(split.parts[3]);
  const std::optional<int32_t> y = Coordinate(split.parts[4]);
  if (!index || !x || !y) return std::nullopt;
  return WorldMapCommand{*index, std::string(split.parts[2]), *x, *y};
}

}  // namespace Kelvox::Network
