/*
 * Finds a recorded header by name and builds the line a log may show, both from the record's own
 * fields.
 */
#include "patchserver/RequestRecord.h"

#include <algorithm>

#include "platform/assets/AssetNames.h"

namespace Kelvox::PatchServer {

std::optional<std::string> RequestRecord::Header(std::string_view name) const {
  const auto found = std::ranges::find_if(
      headers, [&](const auto& header) { return Platform::AssetNames::EqualsIgnoreAsciiCase(header.first, name); });
  // nullopt means the header was absent; one sent without a value gives an empty string.
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

std::string RequestRecord::Summary() const { return method + " " + path + " " + std::to_string(status); }

}  // namespace Kelvox::PatchServer
