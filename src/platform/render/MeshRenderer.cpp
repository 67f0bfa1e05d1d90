#include "platform/render/MeshRenderer.h"

#include "platform/render/MeshFilter.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

Bounds MeshRenderer::LocalBounds() const {
  const MeshFilter* filter = Object().GetComponent<MeshFilter>();
  if (filter == nullptr || filter->SharedMesh().Get() == nullptr) return {};
  return filter->SharedMesh()->LocalBounds();
}

}  // namespace Kelvox::Platform
