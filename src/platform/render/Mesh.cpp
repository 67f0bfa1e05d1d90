/*
 * Checks and builds triangle meshes. FromRecord turns flat JSON lists into vertices and indices,
 * then hands them to the constructor, which checks them again and computes the bounds.
 */
#include "platform/render/Mesh.h"

#include "platform/assets/JsonRecord.h"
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
  // Tests the members, because the parameters have already been moved from.
  if (!TrianglesFit(triangles_, vertices_.size())) {
    throw Error(ErrorKind::Argument, "A mesh's triangles must be whole and index its vertices.");
  }
  if (vertices_.empty()) return;
  // Starts at a real vertex: growing from the default box would pull the origin into the bounds of
  // a mesh far from it.
  bounds_ = Bounds{vertices_.front(), Vec3::Zero()};
  for (const Vec3& vertex : vertices_) bounds_.Encapsulate(vertex);
}

std::unique_ptr<Mesh> Mesh::FromRecord(const JsonRecord& record) {
  const std::vector<float> coordinates = record.FloatList("vertices");
  if (coordinates.size() % 3 != 0) throw Error(ErrorKind::Json, "member \"vertices\" is not whole x, y, z triples");
  std::vector<Vec3> vertices;
  vertices.reserve(coordinates.size() / 3);
  for (size_t i = 0; i < coordinates.size(); i += 3) {
    vertices.push_back({coordinates[i], coordinates[i + 1], coordinates[i + 2]});
  }
  std::vector<uint32_t> triangles;
  for (const int32_t index : record.IntList("triangles")) {
    // Tested before the cast, which would turn -1 into 4294967295.
    if (index < 0) throw Error(ErrorKind::Json, "member \"triangles\" holds a negative index");
    triangles.push_back(static_cast<uint32_t>(index));
  }
  // Checked here too, so a bad record fails as Json and not as the constructor's Argument.
  if (!TrianglesFit(triangles, vertices.size())) {
    throw Error(ErrorKind::Json, "member \"triangles\" is not whole triangles of the mesh's vertices");
  }
  return std::make_unique<Mesh>(std::move(vertices), std::move(triangles));
}

}  // namespace Kelvox::Platform
