#pragma once
// The process-wide text service: every user-visible text is a Romanian source text looked up in the chosen
// language's catalog, then the English one, then shown as written; formatted texts use the language's culture.
// The first choice of language is stored once. Static, main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/culture/Culture.h"
#include "platform/culture/FormatArg.h"

namespace Kelvox::Network {

class GameText {
 public:
  static constexpr std::string_view DefaultLanguage = "en";
  static constexpr std::string_view LanguageArgument = "-kelvo-language=";
  static constexpr std::string_view CatalogFolder = "KelvoxLocalization/";
  static constexpr std::string_view TextPrefix = "text.";

  GameText() = delete;

  // The source text in the current language; empty stays empty.
  static std::string T(std::string_view source);
  // The entry of `key` in the current language, else in English, else `fallback`.
  static std::optional<std::string> Get(std::string_view key, std::optional<std::string_view> fallback);
  // T(format) filled with the arguments (integers, floating-point values, texts) in the current culture. A
  // translation whose placeholders do not fit falls back to the untranslated format; when that does not fit
  // either, the untranslated text comes back unfilled, with one warning. Never throws.
  template <class... A>
  static std::string F(std::string_view format, const A&... arguments) {
    const std::array<Platform::FormatArg, sizeof...(A)> packed{Argument(arguments)...};
    return Fill(format, packed);
  }
  static std::optional<std::string> Item(int32_t vnum, std::optional<std::string_view> fallback);
  // The monster's name, or "Creatură {0}" with its number.
  static std::string Mob(int32_t vnum);

  // The forced test language, else the stored choice when supported, else English.
  static std::string_view Language();
  // False exactly on a first run (no test language and no supported stored choice).
  static bool HasSelection();
  // es-ES for "es", ro-RO for "ro", en-US for the rest.
  static const Platform::Culture& Culture();
  static bool IsSupported(std::string_view code);
  // Stores the first choice of a supported language; later calls and unsupported codes do nothing. When the
  // preferences cannot be saved the choice still holds for this process.
  static void Select(std::string_view code);
  static std::string_view PreferenceKey();
  // "-kelvo-language=" + a supported code, else "ro" for a "-kelvo-" argument that mentions "smoke"; desktop only.
  static std::optional<std::string> ReadTestLanguage();

  // Tests only: forget the catalogs, the stored choice and the test language; they are read again on next use.
  static void ResetForTests();

 private:
  template <class V>
  static Platform::FormatArg Argument(const V& value) {
    if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
      return Platform::FormatArg(static_cast<int64_t>(value));
    } else if constexpr (std::is_same_v<V, float>) {
      // Kept single: a float is written from its own shortest digits, 0.1f as "0.1".
      return Platform::FormatArg(value);
    } else if constexpr (std::is_floating_point_v<V>) {
      return Platform::FormatArg(static_cast<double>(value));
    } else {
      return Platform::FormatArg(std::string_view(value));
    }
  }
  static std::string Fill(std::string_view format, std::span<const Platform::FormatArg> arguments);
};

}  // namespace Kelvox::Network
