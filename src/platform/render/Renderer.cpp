/*
 * Computes world bounds from a derived renderer's local ones, and keeps material slots and
 * property blocks. Per-slot blocks sit in a short list of index and block pairs.
 */
#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

Bounds Renderer::WorldBounds() const {
  const Bounds local = LocalBounds();
  const SceneObject& object = Object();
  const Vec3 lo = local.Min();
  const Vec3 hi = local.Max();
  Bounds world{object.TransformPoint(lo), Vec3::Zero()};
  // Rotation can make any corner the outermost, so all eight are transformed. Bits 0, 1 and 2 pick
  // the high x, y and z: corner 5 is (hi.x, lo.y, hi.z). Corner 0 is the starting box.
  for (int corner = 1; corner < 8; ++corner) {
    const Vec3 p{(corner & 1) != 0 ? hi.x : lo.x, (corner & 2) != 0 ? hi.y : lo.y, (corner & 4) != 0 ? hi.z : lo.z};
    world.Encapsulate(object.TransformPoint(p));
  }
  return world;
}

void Renderer::SetSharedMaterial(AssetRef<Material> material) {
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
  } else {
    materials_[0] = std::move(material);
  }
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block, int index) {
  ++propertyBlockWrites_;
  if (index < 0) {
    shared_ = block;
    return;
  }
  const auto found = std::ranges::find(perSlot_, index, &std::pair<int, MaterialPropertyBlock>::first);
  if (found != perSlot_.end()) {
    found->second = block;
  } else {
    perSlot_.emplace_back(index, block);
  }
}

const MaterialPropertyBlock& Renderer::PropertyBlock(int index) const {
  if (index >= 0) {
    const auto found = std::ranges::find(perSlot_, index, &std::pair<int, MaterialPropertyBlock>::first);
    if (found != perSlot_.end()) return found->second;
  }
  // A slot's own block replaces the shared one whole; the two are not merged.
  return shared_;
}

}  // namespace Kelvox::Platform
