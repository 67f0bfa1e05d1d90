#pragma once
// A collider made of a mesh's triangles, posed by its object. Triangles are one-sided: a ray hits one only from
// the side its normal, Cross(B − A, C − A), points to, and a sphere only while its centre starts on that side (its
// edges and corners included). The pose is read at each query.

#include "platform/assets/AssetRef.h"
#include "platform/physics/Collider.h"
#include "platform/render/Mesh.h"

namespace Kelvox::Platform {

class MeshCollider : public Collider {
 public:
  MeshCollider() = default;
  explicit MeshCollider(AssetRef<Mesh> mesh) : mesh_(std::move(mesh)) {}

  const AssetRef<Mesh>& SharedMesh() const { return mesh_; }
  void SetSharedMesh(AssetRef<Mesh> mesh) { mesh_ = std::move(mesh); }

  // Empty at the object's position without a mesh.
  Bounds WorldBounds() const override;
  std::optional<Entry> Cast(const Ray& ray, float maxDistance) const override;
  // A sphere touching any triangle at the origin counts as starting inside the mesh.
  std::optional<Entry> Sweep(const Ray& ray, float radius, float maxDistance) const override;

 private:
  AssetRef<Mesh> mesh_;
};

}  // namespace Kelvox::Platform
