/*
 * Judges and rewrites names by their bytes alone, without the file system or the locale, so a name
 * gets the same answer on every machine.
 */
#include "platform/assets/AssetNames.h"

#include <fmt/format.h>

#include "platform/text/Utf8.h"

namespace Kelvox::Platform::AssetNames {

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsConfined(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  // Two dots in a row are refused anywhere, so "a..b" fails just as "../a" does.
  if (name.find("..") != std::string_view::npos) return false;
  if (name.find('\\') != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  return Text::IsWellFormedUtf8(name);
}

std::string_view FileStem(std::string_view path) {
  const size_t slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Searched after the last slash, so "v1.2/map" gives "map". Only the last extension goes:
  // "a.b.scene" gives "a.b", while ".scene" stays whole because its dot comes first.
  const size_t dot = file.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot);
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::string Printable(std::string_view name) {
  std::string out;
  for (size_t offset = 0; offset < name.size();) {
    const Text::CodePointStep step = Text::NextCodePoint(name, offset);
    if (!step.valid || step.codePoint < 0x20 || step.codePoint == 0x7f) {
      // One byte is escaped at a time and decoding resumes at the next, so valid text after a bad
      // byte survives. A newline becomes \x0A.
      out += fmt::format("\\x{:02X}", static_cast<uint8_t>(name[offset]));
      offset += 1;
      continue;
    }
    out.append(name.substr(offset, step.length));
    offset += step.length;
  }
  return out;
}

}  // namespace Kelvox::Platform::AssetNames
