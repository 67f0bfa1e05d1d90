#pragma once
// A mounted asset pack: its index in memory, blobs read from its stream on demand, and one asset object per name
// while mounted. Loading checks each blob's CRC; a blob that fails loads as null with a warning, once.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets/AssetSource.h"
#include "platform/assets/PackFormat.h"
#include "platform/core/SeekableStream.h"

namespace Kelvox::Platform {

class AssetPack final : public AssetSource {
 public:
  // `onUnload` runs once, when the pack is unloaded (the mount table forgets it).
  AssetPack(std::string origin, std::shared_ptr<SeekableStream> stream, std::vector<PackFormat::Entry> entries,
            std::function<void(AssetPack&)> onUnload);
  ~AssetPack() override;

  // Where the pack came from: the canonical file path, or "stream".
  const std::string& Origin() const { return origin_; }
  bool Mounted() const { return static_cast<bool>(stream_); }

  // By exact name; false once unloaded. Never allocates.
  bool Contains(std::string_view name) const override;
  std::vector<std::string> AssetNames() const;
  std::vector<std::string> ScenePaths() const;
  // The type tag of an entry, or empty.
  std::string_view TagOf(std::string_view name) const;
  // The JSON of a scene entry (nullopt, with a warning, when it does not read).
  std::optional<std::string> ReadScene(std::string_view path);

  // Unmounts: the pack reads nothing more and releases its stream. With `withLoadedAssets`, the assets it gave
  // out report Loaded() false (their memory stays valid).
  void Unload(bool withLoadedAssets);

 protected:
  std::shared_ptr<Asset> LoadMatching(std::string_view name, TagFilter fits) override;

 private:
  struct Slot {
    PackFormat::Entry entry;
    std::shared_ptr<Asset> loaded;
    bool broken = false;
    // Its blob does not decode as its type: loading it again would only repeat the warning.
    bool undecodable = false;
    // A data asset that loads itself through its references would otherwise recurse forever.
    bool loading = false;
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  Slot* Find(std::string_view name);
  const Slot* Find(std::string_view name) const;
  std::optional<std::string> ReadBlob(Slot& slot);

  std::string origin_;
  std::shared_ptr<SeekableStream> stream_;
  std::vector<Slot> slots_;
  std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> byName_;
  std::function<void(AssetPack&)> onUnload_;
};

}  // namespace Kelvox::Platform
