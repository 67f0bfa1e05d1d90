#pragma once
// The rules for resource, entry and scene names: confinement (no way out of a folder or pack), the file stem a
// scene is found by, and the ASCII case folding names are compared with.

#include <string>
#include <string_view>

namespace Kelvox::Platform::AssetNames {

// Non-empty UTF-8 with no "..", no leading "/", no "\\" and no NUL.
bool IsConfined(std::string_view name);
// The last path segment without its extension: "Maps/kelvox_map_a1.scene" → "kelvox_map_a1".
std::string_view FileStem(std::string_view path);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
// The name with control characters and bytes that are not UTF-8 written as \xNN, for log lines.
std::string Printable(std::string_view name);

}  // namespace Kelvox::Platform::AssetNames
