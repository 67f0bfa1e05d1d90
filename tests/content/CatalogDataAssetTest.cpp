/*
 * Checks how the actor and guild building catalogs are read from JSON, resolve the assets they
 * name, and live across content changes. Each test puts a catalog into a core pack, a premium pack
 * or the built-in resources, loads it and looks entries up by number. A reference that can't be
 * resolved leaves a null field, while a field of the wrong JSON type drops the whole entry. Loaded
 * catalogs are shared until the content set changes, and the order of mounting and loading is part
 * of what is tested.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/ActorCatalog.h"
#include "content/CatalogFixture.h"
#include "content/GuildBuildingCatalog.h"
#include "platform/assets/TextAsset.h"

namespace Kelvox::Network {
namespace {

class CatalogDataAssetTest : public Testing::CatalogFixture {
 protected:
  // Takes the fields by value and adds the race, so a bare Actor(11) is a valid entry with nothing
  // but its number.
  static json Actor(int32_t race, json fields = json::object()) {
    fields["race"] = race;
    return fields;
  }
  static std::string Actors(json entries) { return json{{"entries", std::move(entries)}}.dump(); }
  static void AddTexture(Platform::PackWriter& w, const std::string& name, int side) {
    w.AddJson(name, "texture", {{"width", side}, {"height", side}});
  }
};

TEST_F(CatalogDataAssetTest, ActorEntriesResolveTheirReferencesThroughTheContent) {
  // The wolf covers the ways a reference can end: found with the right type, naming nothing in the
  // pack (dig), naming a text asset (walk), and left out (move, and the clip of the bow emotion).
  AdoptCore([](Platform::PackWriter& w) {
    w.AddText(std::string(ActorCatalog::ResourceName),
              Actors({Actor(101, {{"level", 12},
                                  {"label", "Lup"},
                                  {"model", "Models/wolf"},
                                  {"skin", "Textures/wolf"},
                                  {"idle", "Clips/wolf-idle"},
                                  {"fishingCatch", "Clips/catch"},
                                  {"dig", "Clips/missing"},
                                  {"walk", "Clips/text"},
                                  {"emotions", {{{"alias", "dance"}, {"clip", "Clips/dance"}}, {{"alias", "bow"}}}}}),
                      Actor(102, {{"skin", "Clips/wolf-idle"}, {"model", ""}})}));
    w.AddJson("Models/wolf", "template", {{"name", "Wolf"}});
    AddTexture(w, "Textures/wolf", 64);
    w.AddJson("Clips/wolf-idle", "clip", {{"length", 2}, {"loop", true}});
    w.AddJson("Clips/catch", "clip", {{"length", 1}});
    w.AddJson("Clips/dance", "clip", {{"length", 3}});
    w.AddText("Clips/text", "a clip named by a text asset");
  });
  const auto catalog = ActorCatalog::Load();
  ASSERT_TRUE(catalog);
  const auto wolf = catalog->TryGetLocal(101);
  ASSERT_TRUE(wolf);
  EXPECT_EQ(wolf->level, 12);
  EXPECT_EQ(wolf->label, "Lup");
  ASSERT_TRUE(wolf->model);
  EXPECT_EQ(wolf->model->Name(), "Models/wolf");
  ASSERT_TRUE(wolf->skin);
  EXPECT_EQ(wolf->skin->Width(), 64);
  ASSERT_TRUE(wolf->idle);
  EXPECT_FLOAT_EQ(wolf->idle->Length(), 2) << "clips are the engine's clips";
  EXPECT_EQ(wolf->model->Root().name, "Wolf") << "models are templates";
  EXPECT_TRUE(wolf->fishingCatch);
  EXPECT_FALSE(wolf->move) << "an absent clip is null";
  EXPECT_FALSE(wolf->dig) << "a name the content does not hold is null";
  EXPECT_FALSE(wolf->walk) << "an asset of another type is null";
  ASSERT_EQ(wolf->emotions.size(), 2u);
  EXPECT_EQ(wolf->emotions[0].alias, "dance");
  EXPECT_TRUE(wolf->emotions[0].clip);
  EXPECT_FALSE(wolf->emotions[1].clip);

  // The skin names a clip and the model name is empty. Both fields become null, but the entry
  // itself is still served.
  const auto other = catalog->TryGet(102);
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->skin) << "a reference to an asset of another type is null";
  EXPECT_FALSE(other->model);
  EXPECT_FALSE(catalog->TryGet(103));
}

// Of six entries, 8, 9 and 10 are malformed and the second 7 is a repeat, which leaves 7 and 11.
TEST_F(CatalogDataAssetTest, ActorCatalogKeepsTheFirstEntryOfARaceAndSkipsMalformedOnes) {
  // The faults are a string as level, a number as an emotion's alias and a number as a clip name.
  // The one inside the emotions list still costs the whole entry.
  WriteResource(std::string(ActorCatalog::ResourceName) + ".json",
                Actors({Actor(7, {{"label", "first"}}), Actor(7, {{"label", "second"}}), Actor(8, {{"level", "high"}}),
                        Actor(9, {{"emotions", {{{"alias", 3}}}}}), Actor(10, {{"idle", 5}}), Actor(11)}));
  const auto catalog = ActorCatalog::Load();
  ASSERT_TRUE(catalog);
  ASSERT_TRUE(catalog->TryGetLocal(7));
  EXPECT_EQ(catalog->TryGetLocal(7)->label, "first");
  for (int32_t skipped : {8, 9, 10}) EXPECT_FALSE(catalog->TryGetLocal(skipped)) << skipped;
  EXPECT_TRUE(catalog->TryGetLocal(11));
  EXPECT_EQ(catalog->Entries().size(), 2u);
  EXPECT_TRUE(log_.Contains("3 of 6 entries skipped"));
  EXPECT_TRUE(log_.Contains("1 entries repeat a race"));
  // One summary line for the skipped entries and one for the repeats, not a warning per entry.
  EXPECT_EQ(Warnings(), 2u);
}

TEST_F(CatalogDataAssetTest, PremiumMountsServeTheirRacesOnlyWhileThePremiumPackIsMounted) {
  // The core pack has to be adopted before the premium one, since a premium mount needs a
  // manifest.
  AdoptCore([](Platform::PackWriter& w) {
    w.AddText(std::string(ActorCatalog::ResourceName), Actors({Actor(101)}));
  });
  // Loaded before the premium pack exists and used unchanged to the end of the test, so TryGet has
  // to consult the premium content at the time of the call.
  const auto catalog = ActorCatalog::Load();
  ASSERT_TRUE(catalog);
  EXPECT_FALSE(catalog->TryGet(20115)) << "no premium pack";

  MountPremium([](Platform::PackWriter& w) {
    // Races 20114 and 20118 are the two ends of the premium range. 20113 and 20119 are in the pack
    // as well, so their refusal below comes from the range and not from a missing entry.
    w.AddText(std::string(ActorCatalog::PremiumMounts),
              Actors({Actor(20114, {{"label", "first mount"}, {"skin", "Textures/mount"}}), Actor(20118),
                      Actor(20113), Actor(20119)}));
    AddTexture(w, "Textures/mount", 32);
  });
  const auto mount = catalog->TryGet(20114);
  ASSERT_TRUE(mount);
  EXPECT_EQ(mount->label, "first mount");
  EXPECT_TRUE(mount->skin);
  EXPECT_TRUE(catalog->TryGet(20118));
  EXPECT_FALSE(catalog->TryGet(20113)) << "below the premium mounts";
  EXPECT_FALSE(catalog->TryGet(20119)) << "above the premium mounts";
  EXPECT_FALSE(catalog->TryGetLocal(20114)) << "the main catalog alone does not hold it";
  EXPECT_TRUE(catalog->TryGet(101));

  // Ending the session unmounts the premium pack. The entry fetched earlier keeps its plain data,
  // but the skin it refers to no longer counts as loaded.
  PatchContent::EndSession();
  EXPECT_FALSE(catalog->TryGet(20114)) << "the premium pack is gone";
  EXPECT_EQ(mount->label, "first mount") << "an entry handed out stays readable";
  EXPECT_FALSE(mount->skin) << "its assets read as unloaded";
}

TEST_F(CatalogDataAssetTest, DataAssetsAreKeptWhileTheirTextStaysMounted) {
  AdoptCore([](Platform::PackWriter& w) {
    w.AddText(std::string(ActorCatalog::ResourceName), Actors({Actor(1, {{"label", "old"}})}));
  }, "old.pack");
  const auto first = ActorCatalog::Load();
  // Compares the pointers: a second load in the same content set gives the same catalog and does
  // not parse again.
  EXPECT_EQ(ActorCatalog::Load(), first);

  AdoptCore([](Platform::PackWriter& w) {
    w.AddText(std::string(ActorCatalog::ResourceName), Actors({Actor(1, {{"label", "new"}})}));
  }, "new.pack");
  // A new content set gives a new catalog, while the old object lives on through the pointer held
  // in first.
  const auto second = ActorCatalog::Load();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->TryGet(1)->label, "new");
  EXPECT_EQ(first->TryGet(1)->label, "old") << "a catalog its user keeps stays whole";

  AdoptCore([](Platform::PackWriter& w) { w.AddText(std::string(ActorCatalog::ResourceName), "not json"); },
            "broken.pack");
  // Counted just before the two failing loads, so that warnings from earlier steps don't matter.
  // The failure is remembered like a success, and the second load stays silent.
  const size_t before = Warnings();
  EXPECT_FALSE(ActorCatalog::Load());
  EXPECT_FALSE(ActorCatalog::Load());
  EXPECT_EQ(Warnings(), before + 1) << "unreadable text is read once per content set";

  // With no catalog text in the packs or the built-in resources, Load returns null.
  AdoptCore([](Platform::PackWriter& w) { w.AddText("Other", "{}"); }, "none.pack");
  EXPECT_FALSE(ActorCatalog::Load());
  EXPECT_FALSE(GuildBuildingCatalog::Load());
}

TEST_F(CatalogDataAssetTest, GuildBuildingFindGivesTheFirstRecipeOfTheBuildingNumber) {
  // Five recipes with two faults: 14045 has a string as an item number and 14046 a fraction among
  // whole numbers. The second 14043 is well formed, so it is not counted as skipped, but Find
  // never reaches it.
  const json recipes = {
      {{"vnum", 14043}, {"vode", 3000000}, {"group", 2}, {"requires_group", 1}, {"client_flags", 1}, {"npc", 20044},
       {"name", "Fierărie"}, {"category", "production"}, {"ingredients", {{{"item", 90010}, {"count", 20}}}},
       {"native_bounds_cm", {-300, -250, 300, 250}}, {"rotation_limits", {0, 0, 360}},
       {"buildingModel", "Buildings/smith"}},
      {{"vnum", 14043}, {"name", "later"}},
      {{"vnum", 14045}, {"ingredients", {{{"item", "wood"}}}}},
      {{"vnum", 14046}, {"rotation_limits", {0, 0.5}}},
      {{"vnum", 14047}, {"name", "Altar"}}};
  AdoptCore([&](Platform::PackWriter& w) {
    w.AddText(std::string(GuildBuildingCatalog::Resource), json{{"recipes", recipes}}.dump());
    // A plain text asset is enough for buildingModel to resolve, unlike the actor clips, which
    // stay null when they name a text.
    w.AddText("Buildings/smith", "model");
  });
  const auto catalog = GuildBuildingCatalog::Load();
  ASSERT_TRUE(catalog);
  // Find returns a raw pointer, null on a miss. The test holds the catalog for as long as it reads
  // the recipe.
  const GuildBuildingCatalog::Recipe* smith = catalog->Find(14043);
  ASSERT_NE(smith, nullptr);
  EXPECT_EQ(smith->name, "Fierărie");
  EXPECT_EQ(smith->vode, 3000000);
  EXPECT_EQ(smith->requires_group, 1);
  EXPECT_EQ(smith->client_flags, 1);
  EXPECT_EQ(smith->npc, 20044);
  ASSERT_EQ(smith->ingredients.size(), 1u);
  EXPECT_EQ(smith->ingredients[0].item, 90010);
  EXPECT_EQ(smith->ingredients[0].count, 20);
  EXPECT_EQ(smith->native_bounds_cm, (std::vector<int32_t>{-300, -250, 300, 250}));
  EXPECT_EQ(smith->rotation_limits, (std::vector<int32_t>{0, 0, 360}));
  EXPECT_TRUE(smith->buildingModel);
  EXPECT_EQ(catalog->Find(14047)->name, "Altar");
  EXPECT_EQ(catalog->Find(14045), nullptr) << "a malformed recipe is skipped";
  EXPECT_EQ(catalog->Find(14046), nullptr);
  EXPECT_EQ(catalog->Find(1), nullptr);
  EXPECT_TRUE(log_.Contains("2 of 5 recipes skipped"));
}

// Valid JSON without a recipes list is an empty catalog and not a failure: Load gives an object,
// each lookup misses and nothing is logged as a warning.
TEST_F(CatalogDataAssetTest, GuildBuildingCatalogWithoutRecipesFindsNothingQuietly) {
  WriteResource(std::string(GuildBuildingCatalog::Resource) + ".json", R"({"other": 1})");
  const auto catalog = GuildBuildingCatalog::Load();
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->Find(14043), nullptr);
  EXPECT_EQ(Warnings(), 0u);
}

}  // namespace
}  // namespace Kelvox::Network
