#include "platform/render/Mesh.h"

#include "platform/core/Error.h"

namespace Kelvox::Platform {

namespace {

bool TrianglesFit(const std::vector<uint32_t>& triangles, size_t vertexCount) {
  if (triangles.size() % 3 != 0) return false;
  for (const uint32_t index : triangles) {
    if (index >= vertexCount) return false;
  }
  return true;
}

}  // namespace

Mesh::Mesh(std::vector<Vec3> vertices, std::vector<uint32_t> triangles)
    : vertices_(std::move(vertices)), triangles_(std::move(triangles)) {
  if (!TrianglesFit(triangles_, vertices_.size())) {
    throw Error(ErrorKind::Argument, "A mesh's triangles must be whole and index its vertices.");
  }
  if (vertices_.empty()) return;
  bounds_ = Bounds{vertices_.front(), Vec3::Zero()};
  for (const Vec3& vertex : vertices_) bounds_.Encapsulate(vertex);
}

}  // namespace Kelvox::Platform
