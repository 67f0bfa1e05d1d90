#pragma once
// The base of every loaded asset: its name, its type tag, and whether it is still loaded. An asset whose pack is
// unloaded together with its assets reports Loaded() false; its memory stays valid for whoever still holds it.

#include <string>
#include <string_view>

namespace Kelvox::Platform {

class Asset {
 public:
  Asset() = default;
  virtual ~Asset() = default;
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;

  const std::string& Name() const { return name_; }
  // For assets made in code; loaded ones carry their entry name.
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  bool Loaded() const { return loaded_; }

  // Every loadable tag fits the base type.
  static bool Accepts(std::string_view /*tag*/) { return true; }

 private:
  friend class AssetFactory;
  friend class AssetPack;
  friend class BuiltinResources;
  std::string name_;
  std::string tag_;
  bool loaded_ = true;
};

}  // namespace Kelvox::Platform
