#pragma once
// What the format fuzzer checks on one input, shared with the corpus replay test: the first byte picks the culture
// (en-US, es-ES, ro-RO), the second the value's kind (integer, double, float or text), the next eight its bits, and
// the rest is the format, held in a buffer of its own size so that a read past it is caught. Composite formats,
// number formats and custom patterns each give a text or Error(Format), the same one every time; well-formed UTF-8
// in gives well-formed UTF-8 out; and a composite item formats its number as the number's own format does.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "FuzzSupport.h"
#include "platform/core/Error.h"
#include "platform/culture/Culture.h"
#include "platform/culture/CustomNumberFormat.h"
#include "platform/culture/DecimalDigits.h"
#include "platform/culture/FormatArg.h"
#include "platform/culture/FormatComposite.h"
#include "platform/text/Utf8.h"

namespace Kelvox::Fuzz {

inline constexpr std::array<std::string_view, 3> FormatCultures{"en-US", "es-ES", "ro-RO"};
inline constexpr size_t FormatPrefixBytes = 10;

// A text, or the message of the format error it gave.
using Formatted = std::variant<std::string, std::string>;

template <class Format>
std::optional<Formatted> Attempt(Format&& format, Failure& failure) {
  try {
    return Formatted(std::in_place_index<0>, format());
  } catch (const Platform::Error& error) {
    if (error.Kind() == Platform::ErrorKind::Format) return Formatted(std::in_place_index<1>, error.what());
    failure = std::string("an error of another kind than Format: ") + error.what();
  } catch (const std::exception& error) {
    failure = std::string("unexpected exception: ") + error.what();
  }
  return std::nullopt;
}

// Runs `format` twice and checks both results are the same text or the same format error.
template <class Format>
Failure CheckFormatted(Format&& format, bool utf8In, std::optional<Formatted>& result) {
  Failure failure;
  result = Attempt(format, failure);
  if (failure) return failure;
  if (Attempt(format, failure) != result) return failure ? failure : "formatting twice gave different results";
  if (utf8In && result->index() == 0 && !Platform::Text::IsWellFormedUtf8(std::get<0>(*result))) {
    return "well-formed UTF-8 in gave ill-formed UTF-8 out";
  }
  return std::nullopt;
}

inline Platform::FormatArg FuzzedArgument(uint8_t kind, uint64_t bits) {
  switch (kind % 4) {
    case 0: return static_cast<int64_t>(bits);
    case 1: return std::bit_cast<double>(bits);
    case 2: return std::bit_cast<float>(static_cast<uint32_t>(bits));
    default: return std::string("\xC8\x98tefan \xE2\x80\x94 ") + std::to_string(bits % 1000);
  }
}

inline Failure CheckFormats(std::span<const uint8_t> data) {
  if (data.size() < FormatPrefixBytes) return std::nullopt;
  const Platform::Culture& culture = Platform::Culture::Get(FormatCultures[data[0] % FormatCultures.size()]);
  uint64_t bits = 0;
  std::memcpy(&bits, data.data() + 2, sizeof bits);
  const Platform::FormatArg value = FuzzedArgument(data[1], bits);
  const std::span<const uint8_t> tail = data.subspan(FormatPrefixBytes);
  const auto buffer = std::make_unique<char[]>(tail.size());
  std::memcpy(buffer.get(), tail.data(), tail.size());
  const std::string_view format(buffer.get(), tail.size());
  const bool utf8In = Platform::Text::IsWellFormedUtf8(format);

  const std::array<Platform::FormatArg, 3> args{value, Platform::FormatArg(int64_t{-1234567}),
                                                Platform::FormatArg("\xC3\x8E"
                                                                    "ncheiat")};
  std::optional<Formatted> composite;
  if (Failure failure =
          CheckFormatted([&] { return Platform::FormatComposite(culture, format, args); }, utf8In, composite)) {
    return "FormatComposite: " + *failure;
  }
  if (std::holds_alternative<std::string>(value.Get())) return std::nullopt;

  const auto number = [&](std::string_view pattern) {
    return std::visit(
        [&](const auto& v) -> std::string {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
            return v;
          } else {
            return culture.Number(v, pattern);
          }
        },
        value.Get());
  };
  std::optional<Formatted> direct;
  if (Failure failure = CheckFormatted([&] { return number(format); }, utf8In, direct)) return "Number: " + *failure;
  // The digits a custom pattern is given are the value's own; non-finite values never reach a pattern.
  const auto digits = std::visit(
      [](const auto& v) -> std::optional<Platform::DecimalDigits> {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
          return std::nullopt;
        } else if constexpr (std::is_floating_point_v<std::decay_t<decltype(v)>>) {
          if (!std::isfinite(v)) return std::nullopt;
          return Platform::DecimalDigits::Of(v);
        } else {
          return Platform::DecimalDigits::Of(v);
        }
      },
      value.Get());
  if (digits) {
    std::optional<Formatted> custom;
    if (Failure failure = CheckFormatted(
            [&] { return Platform::FormatCustomNumber(*digits, format, culture.Numbers()); }, utf8In, custom)) {
      return "FormatCustomNumber: " + *failure;
    }
  }
  // An item's format is everything between its ':' and '}', which holds no brace.
  if (format.find_first_of("{}") == std::string_view::npos) {
    std::optional<Formatted> item;
    const std::string itemFormat = "{0:" + std::string(format) + "}";
    if (Failure failure =
            CheckFormatted([&] { return Platform::FormatComposite(culture, itemFormat, args); }, utf8In, item)) {
      return "FormatComposite item: " + *failure;
    }
    if (item->index() != direct->index() || (item->index() == 0 && *item != *direct)) {
      return "a composite item formats its number unlike the number's own format";
    }
  }
  return std::nullopt;
}

}  // namespace Kelvox::Fuzz
