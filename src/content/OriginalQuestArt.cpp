/*
 * Looks up quest images by path and loads their textures on demand. Get normalises the path, has
 * Loaded fill the map from the catalog if needed, and then loads the texture into the stored
 * entry. A content change empties the map and clears the loaded mark, so the next lookup reads the
 * catalog again.
 */
#include "content/OriginalQuestArt.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "content/ContentJsonAsset.h"
#include "content/PatchContent.h"
#include "platform/core/Subscription.h"
#include "platform/text/IgnoreCase.h"
#include "platform/text/WhiteSpace.h"

namespace Kelvox::Network {

namespace {

using Fields = ContentJsonAsset::Fields;
using Platform::Text::IgnoreCaseOrdinalEqual;
using Platform::Text::IgnoreCaseOrdinalHash;

constexpr std::string_view kImages = "images";

struct ArtState {
  bool loaded = false;
  // The hash and the equality must ignore case in the same way, or equal paths could land in
  // different buckets.
  std::unordered_map<std::string, OriginalQuestArt::Entry, IgnoreCaseOrdinalHash, IgnoreCaseOrdinalEqual> images{};
  Platform::Subscription changed{};
};

ArtState& State() {
  static ArtState state;
  return state;
}

void Fill(ArtState& state) {
  const ContentJsonAsset::Document document = ContentJsonAsset::Read(OriginalQuestArt::CatalogName);
  Fields root(document.root);
  const nlohmann::json* images = root.List(kImages);
  if (images == nullptr) return;
  size_t skipped = 0;
  for (const nlohmann::json& record : *images) {
    Fields fields(record);
    OriginalQuestArt::Entry entry{fields.Text("path"), fields.Text("resource"), fields.Int32("width"),
                                  fields.Int32("height")};
    if (!fields.Ok()) {
      ++skipped;
      continue;
    }
    // A separate copy, because the entry that holds the path is moved into the map in the same
    // call.
    std::string path = entry.path;
    state.images.insert_or_assign(std::move(path), std::move(entry));
  }
  ContentJsonAsset::WarnSkipped(OriginalQuestArt::CatalogName, kImages, skipped, images->size());
}

ArtState& Loaded() {
  ArtState& state = State();
  if (!state.changed) {
    state.changed = PatchContent::ContentChanged([] {
      ArtState& dropped = State();
      dropped.images.clear();
      dropped.loaded = false;
    });
  }
  if (!state.loaded) {
    // Set before filling, so a catalog without an image list is not read again on each lookup but
    // only after the content changes.
    state.loaded = true;
    Fill(state);
  }
  return state;
}

std::string Normalized(std::string_view path, bool relativeToBoard) {
  std::string normalized(Platform::Text::TrimWhiteSpace(path));
  std::ranges::replace(normalized, '\\', '/');
  // A colon as second character marks a drive path, which is left whole. A relative " a\b.tga " is
  // trimmed, becomes "a/b.tga" and gets the board folder in front.
  const bool absolute = normalized.size() >= 2 && normalized[1] == ':';
  if (relativeToBoard && !absolute) normalized.insert(0, OriginalQuestArt::BoardFolder);
  return normalized;
}

}  // namespace

std::optional<OriginalQuestArt::Entry> OriginalQuestArt::Get(std::string_view path, bool relativeToBoard) {
  if (Platform::Text::IsBlank(path)) return std::nullopt;
  const std::string key = Normalized(path, relativeToBoard);
  ArtState& state = Loaded();
  const auto found = state.images.find(key);
  if (found == state.images.end()) return std::nullopt;
  // A reference, so a texture loaded below stays in the map for later calls, while the caller
  // receives a copy of the entry.
  Entry& entry = found->second;
  // A texture whose pack was unmounted reads as not loaded, and is loaded again from the content now.
  if (!entry.Texture && !entry.resource.empty()) {
    entry.Texture = PatchContent::Load<Platform::Texture2D>(entry.resource);
  }
  // The entry stays in the map without a texture, so the next call tries to load it again.
  if (!entry.Texture) return std::nullopt;
  return entry;
}

void OriginalQuestArt::ResetForTests() {
  ArtState& state = State();
  state.images.clear();
  state.loaded = false;
}

}  // namespace Kelvox::Network
