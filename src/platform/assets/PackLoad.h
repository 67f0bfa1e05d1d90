#pragma once
// A pack mount in flight; when done, Pack() is the mounted pack, or null when it could not be mounted.

#include <memory>

#include "platform/assets/AssetPack.h"
#include "platform/core/AsyncOperation.h"

namespace Kelvox::Platform {

class PackLoad final : public AsyncOperation {
 public:
  using AsyncOperation::AsyncOperation;
  const std::shared_ptr<AssetPack>& Pack() const { return pack_; }

 private:
  friend class AssetPacks;
  std::shared_ptr<AssetPack> pack_;
};

}  // namespace Kelvox::Platform
