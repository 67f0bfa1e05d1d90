#include "content/GuildBuildingCatalog.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "content/ContentJsonAsset.h"

namespace Kelvox::Network {

namespace {

using Fields = ContentJsonAsset::Fields;

constexpr std::string_view kRecipes = "recipes";

GuildBuildingCatalog::Recipe ReadRecipe(Fields& fields) {
  GuildBuildingCatalog::Recipe recipe;
  recipe.vnum = fields.Int32("vnum");
  recipe.vode = fields.Int32("vode");
  recipe.group = fields.Int32("group");
  recipe.requires_group = fields.Int32("requires_group");
  recipe.client_flags = fields.Int32("client_flags");
  recipe.npc = fields.Int32("npc");
  recipe.name = fields.Text("name");
  recipe.category = fields.Text("category");
  fields.Each("ingredients", [&](Fields& ingredient) {
    recipe.ingredients.push_back({ingredient.Int32("item"), ingredient.Int32("count")});
  });
  recipe.native_bounds_cm = fields.Int32List("native_bounds_cm");
  recipe.rotation_limits = fields.Int32List("rotation_limits");
  recipe.buildingModel = fields.Reference<GuildBuildingCatalog::Model>("buildingModel");
  return recipe;
}

}  // namespace

std::shared_ptr<const GuildBuildingCatalog> GuildBuildingCatalog::Load() {
  return ContentJsonAsset::Load<GuildBuildingCatalog>(Resource);
}

std::shared_ptr<const GuildBuildingCatalog> GuildBuildingCatalog::FromContentJson(const nlohmann::json& root,
                                                                                  std::string_view name) {
  auto catalog = std::make_shared<GuildBuildingCatalog>();
  Fields fields(root);
  const nlohmann::json* recipes = fields.List(kRecipes);
  if (recipes == nullptr) return catalog;
  size_t skipped = 0;
  for (const nlohmann::json& record : *recipes) {
    Fields recipeFields(record);
    Recipe recipe = ReadRecipe(recipeFields);
    if (recipeFields.Ok()) {
      catalog->recipes_.push_back(std::move(recipe));
    } else {
      ++skipped;
    }
  }
  ContentJsonAsset::WarnSkipped(name, kRecipes, skipped, recipes->size());
  return catalog;
}

const GuildBuildingCatalog::Recipe* GuildBuildingCatalog::Find(int32_t vnum) const {
  const auto found = std::ranges::find(recipes_, vnum, &Recipe::vnum);
  return found == recipes_.end() ? nullptr : &*found;
}

}  // namespace Kelvox::Network
