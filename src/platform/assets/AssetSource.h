#pragma once
// Something assets are loaded from by name: a mounted pack or the built-in resources. Load<T> gives null when
// the name is absent or holds another type.

#include <memory>
#include <string_view>

#include "platform/assets/AssetRef.h"
#include "platform/assets/DataAssetRegistry.h"

namespace Kelvox::Platform {

class AssetSource {
 public:
  using TagFilter = bool (*)(std::string_view tag);

  virtual ~AssetSource() = default;
  virtual bool Contains(std::string_view name) const = 0;

  template <class T>
  AssetRef<T> Load(std::string_view name) {
    return AssetRef<T>(std::dynamic_pointer_cast<T>(LoadMatching(name, &Fits<T>)));
  }

  // Whether an entry of `tag` can be loaded as T: a data asset type by its registered name, the others by
  // their own tag (Asset itself takes any).
  template <class T>
  static bool Fits(std::string_view tag) {
    if constexpr (requires { &T::FromJson; }) {
      return DataAssetRegistry::IsTagOf(typeid(T), tag);
    } else {
      return T::Accepts(tag);
    }
  }

 protected:
  // The asset stored under `name` when its tag passes `fits`, else null.
  virtual std::shared_ptr<Asset> LoadMatching(std::string_view name, TagFilter fits) = 0;
};

}  // namespace Kelvox::Platform
