/*
 * Finds a name's slot, reads its blob, checks the CRC and has AssetFactory build the asset, which
 * the slot keeps so that later loads return the same object. A non-null stream_ is what marks the
 * pack as mounted: once Unload drops it, lookups and listings behave as if the pack were empty.
 * Slots are added only in the constructor, so the indexes in byName_ stay valid for the pack's
 * whole life.
 */
#include "platform/assets/AssetPack.h"

#include <fmt/format.h>

#include <limits>

#include "platform/assets/AssetFactory.h"
#include "platform/assets/Crc32.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"

namespace Kelvox::Platform {

AssetPack::AssetPack(std::string origin, std::shared_ptr<SeekableStream> stream,
                     std::vector<PackFormat::Entry> entries, std::function<void(AssetPack&)> onUnload)
    : origin_(std::move(origin)), stream_(std::move(stream)), onUnload_(std::move(onUnload)) {
  slots_.reserve(entries.size());
  byName_.reserve(entries.size());
  for (PackFormat::Entry& entry : entries) {
    // The size before the push is the index the new slot will get, and the name must be read
    // before the entry is moved. Should two entries share a name, the first keeps it.
    byName_.emplace(entry.name, slots_.size());
    slots_.push_back(Slot{std::move(entry), nullptr, false, false});
  }
}

// Destroying a pack without calling Unload runs no callback and marks no asset as unloaded.
AssetPack::~AssetPack() = default;

AssetPack::Slot* AssetPack::Find(std::string_view name) {
  if (!stream_) return nullptr;
  const auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : &slots_[found->second];
}

const AssetPack::Slot* AssetPack::Find(std::string_view name) const {
  if (!stream_) return nullptr;
  const auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : &slots_[found->second];
}

bool AssetPack::Contains(std::string_view name) const { return Find(name) != nullptr; }

std::string_view AssetPack::TagOf(std::string_view name) const {
  const Slot* slot = Find(name);
  return slot != nullptr ? std::string_view(slot->entry.tag) : std::string_view{};
}

std::vector<std::string> AssetPack::AssetNames() const {
  std::vector<std::string> names;
  if (!stream_) return names;
  for (const Slot& slot : slots_) {
    if (slot.entry.tag != AssetFactory::kSceneTag) names.push_back(slot.entry.name);
  }
  return names;
}

std::vector<std::string> AssetPack::ScenePaths() const {
  std::vector<std::string> paths;
  if (!stream_) return paths;
  for (const Slot& slot : slots_) {
    if (slot.entry.tag == AssetFactory::kSceneTag) paths.push_back(slot.entry.name);
  }
  return paths;
}

std::optional<std::string> AssetPack::ReadBlob(Slot& slot) {
  // Only a CRC mismatch sets this flag. A read that throws leaves it clear, so the next load tries
  // the stream again.
  if (slot.broken) return std::nullopt;
  std::string blob(static_cast<size_t>(slot.entry.length), '\0');
  try {
    // One positional read: a loader thread reading another blob meanwhile cannot move it.
    stream_->ReadAt(static_cast<int64_t>(slot.entry.offset), {reinterpret_cast<uint8_t*>(blob.data()), blob.size()});
  } catch (const std::exception& error) {
    Log::Warning(fmt::format("Asset {} of {} could not be read: {}", slot.entry.name, origin_, error.what()));
    return std::nullopt;
  }
  if (Crc32(blob) != slot.entry.crc) {
    slot.broken = true;
    Log::Warning(fmt::format("Asset {} of {} fails its CRC check and loads as null.", slot.entry.name, origin_));
    return std::nullopt;
  }
  return blob;
}

std::shared_ptr<Asset> AssetPack::LoadMatching(std::string_view name, TagFilter fits) {
  Slot* slot = Find(name);
  // The filter comes before the cached asset, so an object loaded as one type is not handed to a
  // caller asking for another.
  if (slot == nullptr || !fits(slot->entry.tag)) return nullptr;
  if (slot->loaded) return slot->loaded;
  if (slot->undecodable) return nullptr;
  if (slot->loading) {
    Log::Warning(fmt::format("Asset {} of {} refers to itself and loads as null.", slot->entry.name, origin_));
    return nullptr;
  }
  std::optional<std::string> blob = ReadBlob(*slot);
  if (!blob) return nullptr;
  const size_t index = static_cast<size_t>(slot - slots_.data());
  // The factory receives this pack as its source and may load further assets from it. If A refers
  // to B and B back to A, the second load of A meets this flag and gives B a null instead of
  // recursing.
  slot->loading = true;
  std::shared_ptr<Asset> asset = AssetFactory::Create(slot->entry.name, slot->entry.tag, std::move(*blob), *this);
  // The factory may have unloaded the pack; the slot itself stays where it is.
  slots_[index].loading = false;
  // If the pack was unloaded during decoding, the caller still gets the asset, but it is not
  // cached: Unload has already cleared the slots.
  if (stream_) slots_[index].loaded = asset;
  if (!asset && AssetFactory::HasLoader(slots_[index].entry.tag)) slots_[index].undecodable = true;
  return asset;
}

std::optional<std::string> AssetPack::ReadScene(std::string_view path) {
  Slot* slot = Find(path);
  if (slot == nullptr || slot->entry.tag != AssetFactory::kSceneTag) return std::nullopt;
  // Scene text is not kept in the slot, so a repeated call reads and checks the blob again.
  return ReadBlob(*slot);
}

void AssetPack::Unload(bool withLoadedAssets) {
  if (!stream_) return;
  for (Slot& slot : slots_) {
    // Marking comes before the reset, which may release the last reference to the asset.
    if (withLoadedAssets && slot.loaded) AssetFactory::MarkUnloaded(*slot.loaded);
    slot.loaded.reset();
  }
  stream_.reset();
  // The callback is moved to a local first, so it cannot run twice and outlives the pack if it
  // drops the last reference to it. For the same reason nothing may touch members after this call.
  if (auto onUnload = std::exchange(onUnload_, nullptr)) onUnload(*this);
}

}  // namespace Kelvox::Platform
