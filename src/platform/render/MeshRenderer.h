#pragma once
// Draws the mesh of the object's MeshFilter; its bounds are that mesh's (empty without one). A template sets
// {"materials": [asset names], "castShadows": bool}.

#include "platform/render/Renderer.h"

namespace Kelvox::Platform {

class JsonRecord;

class MeshRenderer : public Renderer {
 public:
  struct Fields {
    std::vector<AssetRef<Material>> materials{};
    bool castShadows = true;
  };
  static Fields ReadFields(const JsonRecord& record);

  MeshRenderer() = default;
  explicit MeshRenderer(const Fields& fields);

 protected:
  Bounds LocalBounds() const override;
};

}  // namespace Kelvox::Platform
