/*
 * Keeps named overrides in a small list searched linearly by name. Setters go through Slot, which
 * creates a missing entry, while getters go through Find, which never adds one.
 */
#include "platform/render/MaterialPropertyBlock.h"

#include <algorithm>

namespace Kelvox::Platform {

// The reference points into the vector, so it holds only until another property is added or the
// block is cleared.
MaterialPropertyBlock::Property& MaterialPropertyBlock::Slot(std::string_view name) {
  const auto found = std::ranges::find(properties_, name, &Property::name);
  if (found != properties_.end()) return *found;
  return properties_.emplace_back(Property{std::string(name), std::nullopt, std::nullopt, {}});
}

const MaterialPropertyBlock::Property* MaterialPropertyBlock::Find(std::string_view name) const {
  const auto found = std::ranges::find(properties_, name, &Property::name);
  return found != properties_.end() ? &*found : nullptr;
}

// Empty both for an unknown name and for one set only as a float or texture.
std::optional<Color> MaterialPropertyBlock::GetColor(std::string_view name) const {
  const Property* property = Find(name);
  return property != nullptr ? property->color : std::nullopt;
}

std::optional<float> MaterialPropertyBlock::GetFloat(std::string_view name) const {
  const Property* property = Find(name);
  return property != nullptr ? property->number : std::nullopt;
}

AssetRef<Texture> MaterialPropertyBlock::GetTexture(std::string_view name) const {
  const Property* property = Find(name);
  return property != nullptr ? property->texture : AssetRef<Texture>{};
}

}  // namespace Kelvox::Platform
