/*
 * Decodes a blob in two layers: Create catches exceptions, logs failures and labels the result,
 * while Decode picks the decoder by tag. Raw text is taken first, as it needs no JSON; then the
 * table here, AssetLoaders and DataAssetRegistry are asked in turn, and the first that knows the
 * tag wins. Decoders may refuse content by returning null or by throwing, and both end as one
 * warning and a null asset.
 */
#include "platform/assets/AssetFactory.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/assets/AssetLoaders.h"
#include "platform/assets/DataAssetRegistry.h"
#include "platform/assets/JsonRecord.h"
#include "platform/assets/FontAsset.h"
#include "platform/assets/StyleSheetAsset.h"
#include "platform/assets/TextAsset.h"
#include "platform/assets/Texture.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"

namespace Kelvox::Platform {

namespace {

using nlohmann::json;

// Texture sides beyond this are not images any engine would load.
constexpr int kMaxTextureSide = 1 << 16;

// Sides from 0 to 65536 are accepted. A side written as 64.0 is refused, since the parser stores
// it as a floating-point number.
std::unique_ptr<Asset> TextureFrom(const json& record) {
  const auto width = record.find("width");
  const auto height = record.find("height");
  if (width == record.end() || height == record.end() || !width->is_number_integer() ||
      !height->is_number_integer()) {
    return nullptr;
  }
  // Read as 64 bits so that the range check comes before the narrowing to int: 4294967297 could
  // otherwise turn into 1 and pass.
  const int64_t w = width->get<int64_t>();
  const int64_t h = height->get<int64_t>();
  if (w < 0 || h < 0 || w > kMaxTextureSide || h > kMaxTextureSide) return nullptr;
  return std::make_unique<Texture2D>(static_cast<int>(w), static_cast<int>(h));
}

std::unique_ptr<Asset> FontFrom(const json& record) {
  const auto family = record.find("family");
  if (family == record.end() || !family->is_string()) return nullptr;
  return std::make_unique<FontAsset>(family->get<std::string>());
}

std::unique_ptr<Asset> StyleSheetFrom(const json& record) {
  const auto source = record.find("source");
  if (source == record.end() || !source->is_string()) return nullptr;
  return std::make_unique<StyleSheetAsset>(source->get<std::string>());
}

struct JsonLoader {
  std::string_view tag;
  std::unique_ptr<Asset> (*load)(const json&);
};

constexpr std::array kJsonLoaders{
    JsonLoader{Texture::kTag, &TextureFrom},
    JsonLoader{FontAsset::kTag, &FontFrom},
    JsonLoader{StyleSheetAsset::kTag, &StyleSheetFrom},
};

// Null with `problem` set when the blob cannot become an asset of its tag.
std::unique_ptr<Asset> Decode(std::string_view name, std::string_view tag, std::string blob, AssetSource& source,
                              std::string& problem) {
  if (tag == TextAsset::kTag) return std::make_unique<TextAsset>(std::move(blob));
  // With exceptions switched off, malformed JSON comes back as a discarded value, which the next
  // check turns into a readable reason.
  const json record = json::parse(blob, nullptr, false);
  if (record.is_discarded() || !record.is_object()) {
    problem = "it is not a JSON object";
    return nullptr;
  }
  std::unique_ptr<Asset> asset;
  const auto loader = std::ranges::find(kJsonLoaders, tag, &JsonLoader::tag);
  if (loader != kJsonLoaders.end()) {
    asset = loader->load(record);
  } else if (const AssetLoaders::Loader load = AssetLoaders::For(tag)) {
    asset = load(JsonRecord(record, source, name));
  } else if (const DataAssetRegistry::Factory factory = DataAssetRegistry::FactoryFor(tag)) {
    asset = factory(record, source, name);
  } else {
    problem = "this client has no loader for its type";
    return nullptr;
  }
  // A decoder that returns null gives no reason of its own, so a general one is filled in for the
  // warning.
  if (!asset) problem = "it does not hold what its type needs";
  return asset;
}

}  // namespace

// Asks the same places as Decode, so a new source of loaders has to be added to both. AssetPack
// relies on the answer to decide whether a null result is final.
bool AssetFactory::HasLoader(std::string_view tag) {
  return tag == TextAsset::kTag || std::ranges::find(kJsonLoaders, tag, &JsonLoader::tag) != kJsonLoaders.end() ||
         static_cast<bool>(AssetLoaders::For(tag)) || static_cast<bool>(DataAssetRegistry::FactoryFor(tag));
}

std::shared_ptr<Asset> AssetFactory::Create(std::string_view name, std::string_view tag, std::string blob,
                                            AssetSource& source) {
  // Scene entries are read as text through AssetPack::ReadScene, so asking for one as an asset
  // gives null without a warning.
  if (tag == kSceneTag) return nullptr;
  std::unique_ptr<Asset> asset;
  std::string problem;
  try {
    asset = Decode(name, tag, std::move(blob), source, problem);
  } catch (const Error& error) {
    // Error is caught ahead of the general case because its type name goes into the warning as
    // well.
    problem = fmt::format("{} ({})", error.what(), error.TypeName());
  } catch (const std::exception& error) {
    problem = error.what();
  }
  if (!asset) {
    Log::Warning(fmt::format("Asset {} ({}) loads as null: {}.", name, tag, problem));
    return nullptr;
  }
  // Name and tag are set after decoding, so a decoder cannot read them from the asset it is
  // building.
  Identify(*asset, name, tag);
  return std::shared_ptr<Asset>(std::move(asset));
}

}  // namespace Kelvox::Platform
