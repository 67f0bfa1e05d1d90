#pragma once
// Holds the mesh a renderer of the same object draws. A template sets it as {"mesh": asset name}.

#include "platform/assets/AssetRef.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

namespace Kelvox::Platform {

class JsonRecord;

class MeshFilter : public Component {
 public:
  struct Fields {
    AssetRef<Mesh> mesh{};
  };
  static Fields ReadFields(const JsonRecord& record);

  MeshFilter() = default;
  explicit MeshFilter(const Fields& fields) : mesh_(fields.mesh) {}
  bool IsScript() const override { return false; }

  const AssetRef<Mesh>& SharedMesh() const { return mesh_; }
  void SetSharedMesh(AssetRef<Mesh> mesh) { mesh_ = std::move(mesh); }

 private:
  AssetRef<Mesh> mesh_;
};

}  // namespace Kelvox::Platform
