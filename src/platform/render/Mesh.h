#pragma once
// A triangle mesh as the headless engine keeps it: vertex positions, triangle indices and the bounds they span
// (nothing is drawn). Packs store one under the tag "mesh": {"vertices": [x, y, z, x, y, z, …], "triangles":
// [i, j, k, …]}; a record whose vertices are not whole, or whose triangles are not whole or index past the
// vertices, does not load.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/core/Bounds.h"
#include "platform/core/Vec3.h"

namespace Kelvox::Platform {

class JsonRecord;

class Mesh : public Asset {
 public:
  static constexpr std::string_view kTag = "mesh";
  static bool Accepts(std::string_view tag) { return tag == kTag; }

  // Error(Json) for a record that is not a mesh.
  static std::unique_ptr<Mesh> FromRecord(const JsonRecord& record);

  Mesh() = default;
  // Error(Argument) for an index outside the vertices or a count that is not a multiple of 3.
  Mesh(std::vector<Vec3> vertices, std::vector<uint32_t> triangles);

  const std::vector<Vec3>& Vertices() const { return vertices_; }
  const std::vector<uint32_t>& Triangles() const { return triangles_; }
  // Local space; an empty mesh has empty bounds at the origin.
  const Bounds& LocalBounds() const { return bounds_; }

 private:
  std::vector<Vec3> vertices_;
  std::vector<uint32_t> triangles_;
  Bounds bounds_{};
};

}  // namespace Kelvox::Platform
