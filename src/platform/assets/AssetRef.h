#pragma once
// A shared handle to an asset: one object per name while its source is mounted. It tests false when null or
// when the asset was unloaded, yet Get() stays readable for as long as the handle lives.

#include <memory>
#include <type_traits>

#include "platform/assets/Asset.h"

namespace Kelvox::Platform {

template <class T>
class AssetRef {
 public:
  AssetRef() = default;
  AssetRef(std::nullptr_t) {}  // NOLINT: a null handle reads like a null pointer
  explicit AssetRef(std::shared_ptr<T> asset) : asset_(std::move(asset)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  AssetRef(const AssetRef<U>& other) : asset_(other.Shared()) {}  // NOLINT

  T* Get() const { return asset_.get(); }
  T* operator->() const { return asset_.get(); }
  T& operator*() const { return *asset_; }
  bool Loaded() const { return asset_ && asset_->Loaded(); }
  explicit operator bool() const { return Loaded(); }
  const std::shared_ptr<T>& Shared() const { return asset_; }
  friend bool operator==(const AssetRef& a, const AssetRef& b) { return a.asset_ == b.asset_; }

 private:
  std::shared_ptr<T> asset_;
};

}  // namespace Kelvox::Platform
