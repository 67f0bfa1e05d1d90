#pragma once
// Turns a stored blob into an asset by its type tag: "text" is raw, the other tags are JSON ("texture" with
// width and height, "font" with family, "stylesheet" with source, "data:" + type through the registry).
// A blob that does not decode, and the tags without a loader yet, give null with a warning.

#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/Asset.h"

namespace Kelvox::Platform {

class AssetSource;

class AssetFactory {
 public:
  static constexpr std::string_view kSceneTag = "scene";

  static std::shared_ptr<Asset> Create(std::string_view name, std::string_view tag, std::string blob,
                                       AssetSource& source);
  // Whether this client can decode the tag at all: a null result for such a tag is the content's fault and
  // stays null, while a tag without a loader may gain one when its type registers.
  static bool HasLoader(std::string_view tag);
  static void MarkUnloaded(Asset& asset) { asset.loaded_ = false; }
  static void Identify(Asset& asset, std::string_view name, std::string_view tag) {
    asset.name_ = name;
    asset.tag_ = tag;
  }
};

}  // namespace Kelvox::Platform
