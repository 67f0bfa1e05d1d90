/*
 * Validates one draw of triangles and appends it to the capture that the writer points at; both
 * checks come first, so a rejected draw adds nothing.
 */
#include "platform/ui/MeshWriter.h"

#include <fmt/format.h>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

void MeshWriter::Allocate(std::span<const UiVertex> vertices, std::span<const uint16_t> indices,
                          AssetRef<Texture> texture) {
  if (indices.size() % 3 != 0) {
    throw Error(ErrorKind::Argument, fmt::format("A mesh needs whole triangles, not {} indices", indices.size()));
  }
  // With 4 vertices the valid indices are 0 to 3; with none, any index throws.
  for (uint16_t index : indices) {
    if (index >= vertices.size()) {
      throw Error(ErrorKind::Argument,
                  fmt::format("Mesh index {} is past the {} vertices", index, vertices.size()));
    }
  }
  capture_->draws.push_back(
      {{vertices.begin(), vertices.end()}, {indices.begin(), indices.end()}, std::move(texture)});
}

}  // namespace Kelvox::Platform
