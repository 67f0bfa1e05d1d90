#pragma once
// Per-renderer overrides of material properties by name ("_Color", "_MainTex"), as effects set them every frame
// without touching the shared material. Setting a property again overwrites it in place, so a block reused
// frame after frame allocates nothing once its properties exist.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetRef.h"
#include "platform/assets/Texture.h"
#include "platform/core/Color.h"

namespace Kelvox::Platform {

class MaterialPropertyBlock {
 public:
  void SetColor(std::string_view name, Color color) { Slot(name).color = color; }
  void SetFloat(std::string_view name, float value) { Slot(name).number = value; }
  void SetTexture(std::string_view name, AssetRef<Texture> texture) { Slot(name).texture = std::move(texture); }

  std::optional<Color> GetColor(std::string_view name) const;
  std::optional<float> GetFloat(std::string_view name) const;
  // Null when the block sets no texture under the name.
  AssetRef<Texture> GetTexture(std::string_view name) const;

  bool IsEmpty() const { return properties_.empty(); }
  void Clear() { properties_.clear(); }

 private:
  struct Property {
    std::string name;
    std::optional<Color> color;
    std::optional<float> number;
    AssetRef<Texture> texture;
  };
  Property& Slot(std::string_view name);
  const Property* Find(std::string_view name) const;

  std::vector<Property> properties_;
};

}  // namespace Kelvox::Platform
