#pragma once
// What draws an object, as recorded state: enabled (the component's flag), the shared materials, shadow casting
// and the property block each material slot gets. Derived renderers say what local bounds they cover.

#include <vector>

#include "platform/assets/AssetRef.h"
#include "platform/core/Bounds.h"
#include "platform/render/Material.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/scene/Component.h"

namespace Kelvox::Platform {

class Renderer : public Component {
 public:
  bool IsScript() const override { return false; }

  // The local bounds turned into an axis-aligned box around the object's world pose.
  virtual Bounds WorldBounds() const;

  const std::vector<AssetRef<Material>>& Materials() const { return materials_; }
  void SetMaterials(std::vector<AssetRef<Material>> materials) { materials_ = std::move(materials); }
  // The first material slot, or null.
  AssetRef<Material> SharedMaterial() const { return materials_.empty() ? AssetRef<Material>{} : materials_[0]; }
  void SetSharedMaterial(AssetRef<Material> material);

  bool CastsShadows() const { return castShadows_; }
  void SetCastsShadows(bool cast) { castShadows_ = cast; }

  // index -1 sets the block every slot uses; another index the block of that slot alone.
  void SetPropertyBlock(const MaterialPropertyBlock& block, int index = -1);
  // The block of the slot (-1: the shared one); a slot with none of its own reads the shared one.
  const MaterialPropertyBlock& PropertyBlock(int index = -1) const;
  // How often a block was applied: lets tests see that an unchanged frame writes nothing.
  int PropertyBlockWrites() const { return propertyBlockWrites_; }

 protected:
  virtual Bounds LocalBounds() const { return {}; }

 private:
  std::vector<AssetRef<Material>> materials_;
  MaterialPropertyBlock shared_;
  std::vector<std::pair<int, MaterialPropertyBlock>> perSlot_;
  int propertyBlockWrites_ = 0;
  bool castShadows_ = true;
};

}  // namespace Kelvox::Platform
