#pragma once
// The guild building recipes: what each building costs and needs, its footprint and rotation limits, and the
// model placed in the world, read from a JSON data asset whose model reference names an asset of the content.
// Users load the catalog and keep it; main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/assets/Asset.h"
#include "platform/assets/AssetRef.h"

namespace Kelvox::Network {

class GuildBuildingCatalog {
 public:
  static constexpr std::string_view Resource = "KelvoxGuildBuildings";

  // Whatever asset the content holds under the model's name, until the engine's template type exists.
  using Model = Platform::Asset;

  struct Ingredient {
    int32_t item = 0;
    int32_t count = 0;
  };
  // Field names as the building placement and the guild window read them.
  struct Recipe {
    int32_t vnum = 0;
    int32_t vode = 0;
    int32_t group = 0;
    int32_t requires_group = 0;
    int32_t client_flags = 0;
    int32_t npc = 0;
    std::string name{};
    std::string category{};
    std::vector<Ingredient> ingredients{};
    std::vector<int32_t> native_bounds_cm{};
    std::vector<int32_t> rotation_limits{};
    Platform::AssetRef<Model> buildingModel{};
  };

  // The catalog as the content holds it now (kept while that text stays mounted), or null.
  static std::shared_ptr<const GuildBuildingCatalog> Load();

  // The first recipe of that building number (the race of a guild building actor), or null; it lives as long
  // as this catalog.
  const Recipe* Find(int32_t vnum) const;
  std::span<const Recipe> Recipes() const { return recipes_; }

  // The catalog from its JSON: `recipes` (absent: none), each with the fields of Recipe. A recipe with a field
  // of the wrong kind is skipped, with one warning.
  static std::shared_ptr<const GuildBuildingCatalog> FromContentJson(const nlohmann::json& root,
                                                                     std::string_view name);

 private:
  std::vector<Recipe> recipes_{};
};

}  // namespace Kelvox::Network
