#pragma once
// Holds the mesh a renderer of the same object draws.

#include "platform/assets/AssetRef.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

namespace Kelvox::Platform {

class MeshFilter : public Component {
 public:
  bool IsScript() const override { return false; }

  const AssetRef<Mesh>& SharedMesh() const { return mesh_; }
  void SetSharedMesh(AssetRef<Mesh> mesh) { mesh_ = std::move(mesh); }

 private:
  AssetRef<Mesh> mesh_;
};

}  // namespace Kelvox::Platform
