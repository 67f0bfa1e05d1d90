#pragma once
// One argument of a composite format: an integer, a double, a float or a text. Integers and floating-point
// numbers take the item's format; a text ignores it, as the runtime's strings do.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace Kelvox::Platform {

class FormatArg {
 public:
  using Value = std::variant<std::string, int64_t, double, float>;

  FormatArg() = default;
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> &&
             (std::is_signed_v<T> || sizeof(T) < sizeof(int64_t)))
  FormatArg(T value) : value_(static_cast<int64_t>(value)) {}
  FormatArg(double value) : value_(value) {}
  FormatArg(float value) : value_(value) {}
  FormatArg(std::string text) : value_(std::move(text)) {}
  FormatArg(std::string_view text) : value_(std::string(text)) {}
  FormatArg(const char* text) : value_(std::string(text != nullptr ? text : "")) {}
  // A bool would otherwise pass for a number.
  FormatArg(bool) = delete;

  const Value& Get() const { return value_; }

 private:
  Value value_;
};

}  // namespace Kelvox::Platform
