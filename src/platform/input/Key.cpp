/*
 * Finds a key by a linear scan of the name table, whose index is the key's enum value, so
 * "LEFTSHIFT" and "leftShift" both give Key::LeftShift and an unknown name gives nullopt.
 */
#include "platform/input/Key.h"

namespace Kelvox::Platform {

namespace {

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<Key> KeyFromControlName(std::string_view control) {
  for (size_t i = 0; i < KeyCount; ++i) {
    if (EqualsIgnoringAsciiCase(KeyControlNames[i], control)) return static_cast<Key>(i);
  }
  return std::nullopt;
}

}  // namespace Kelvox::Platform
