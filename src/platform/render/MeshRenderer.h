#pragma once
// Draws the mesh of the object's MeshFilter; its bounds are that mesh's (empty without one).

#include "platform/render/Renderer.h"

namespace Kelvox::Platform {

class MeshRenderer : public Renderer {
 protected:
  Bounds LocalBounds() const override;
};

}  // namespace Kelvox::Platform
