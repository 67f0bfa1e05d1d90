/*
 * Reads a renderer's template fields and takes its local bounds from the mesh of the MeshFilter on
 * the same object.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/assets/JsonRecord.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

MeshRenderer::Fields MeshRenderer::ReadFields(const JsonRecord& record) {
  return Fields{record.References<Material>("materials"), record.Bool("castShadows", true)};
}

MeshRenderer::MeshRenderer(const Fields& fields) {
  SetMaterials(fields.materials);
  SetCastsShadows(fields.castShadows);
}

// Looked up on every call, so a swapped mesh or a filter added later shows in the next result.
Bounds MeshRenderer::LocalBounds() const {
  const MeshFilter* filter = Object().GetComponent<MeshFilter>();
  if (filter == nullptr || filter->SharedMesh().Get() == nullptr) return {};
  return filter->SharedMesh()->LocalBounds();
}

}  // namespace Kelvox::Platform
