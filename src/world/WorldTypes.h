#pragma once
// Registers the world's data asset types and template component types with the platform, once per process.
// Every world entry point that loads content goes through Load, so no caller has to remember to register.

#include <string_view>

#include "content/PatchContent.h"
#include "platform/assets/AssetRef.h"

namespace Kelvox::World {

class WorldTypes {
 public:
  WorldTypes() = delete;
  static void Register();

  // A data asset by name through the content loader, the world's types registered first.
  template <class T>
  static Platform::AssetRef<T> Load(std::string_view name) {
    Register();
    return Network::PatchContent::Load<T>(name);
  }
};

}  // namespace Kelvox::World
