/*
 * Covers two data assets read from a content pack: the effects placed on a map, and the templates,
 * material, sound and flight values used for combat feedback. AdoptEffects writes both into one
 * pack, a test then calls the static Load of the asset it wants, and for placements it calls Place
 * to build the scene nodes. The tests separate two kinds of failure: a reference that cannot be
 * found leaves only that reference empty, while a value of the wrong kind makes the whole asset
 * null.
 */
#include <gtest/gtest.h>

#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "world/CombatFeedbackData.h"
#include "world/EffectsFixture.h"
#include "world/OriginalMapEffectsData.h"
#include "world/OriginalSkillEffect.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::Quat;
using Platform::Vec3;

// An effect template as content holds it: the effect on the root drives the mesh track of its child "mesh".
nlohmann::json FireTemplate() {
  using json = nlohmann::json;
  // Both frames name the same mesh, so the expected mesh does not depend on which frame the
  // looping track has reached.
  const json track = {{"filter", "mesh"},     {"renderer", "mesh"}, {"frames", {"fx/ring", "fx/ring"}},
                      {"textures", {"fx/glow"}}, {"frameDelay", 0.1}, {"loop", true},
                      {"alpha", {{{"time", 0}, {"value", 1}}}}};
  // The lifetime of 0.5 s is short on purpose, so that a one-second run shows whether a placed
  // effect outlasts it.
  return {{"name", "fire"},
          {"components", {{{"type", "OriginalSkillEffect"}, {"fields", {{"meshes", {track}}, {"lifetime", 0.5}}}}}},
          {"children", {{{"name", "mesh"}, {"components", {{{"type", "MeshFilter"}}, {{"type", "MeshRenderer"}}}}}}}};
}

class MapEffectsTest : public EffectsFixture {
 protected:
  // Feedback defaults to an empty record, so placement tests need not describe it. Neither
  // "fx/none" nor "fx/missing" is written, which makes them usable as references that fail.
  void AdoptEffects(const json& placements, const json& feedback = json::object(),
                    const std::string& file = "core.pack") {
    AdoptCore([&](Platform::PackWriter& w) {
      w.AddJson("fx/ring", "mesh", {{"vertices", {0, 0, 0, 1, 0, 0, 0, 0, 1}}, {"triangles", {0, 1, 2}}});
      w.AddJson("fx/glow", "texture", {{"width", 4}, {"height", 4}});
      w.AddJson("fx/tail", "material", {{"shader", "trail"}, {"color", {1, 0.5, 0, 1}}});
      w.AddJson("fx/fire", "template", FireTemplate());
      w.AddJson("fx/burst", "template", {{"name", "burst"}});
      AddClip(w, "sound/drop");
      AddData(w, std::string(OriginalMapEffectsData::ResourceName), OriginalMapEffectsData::TypeName,
              {{"placements", placements}});
      AddData(w, std::string(CombatFeedbackData::ResourceName), CombatFeedbackData::TypeName, feedback);
    }, file);
  }
  // The vector only carries three angles in the order yaw, pitch, roll; its x, y and z are not
  // rotation axes here.
  static json Placement(const char* tag, const char* effect, const char* asset, Vec3 position, Vec3 angles) {
    return {{"effect", effect},
            {"tag", tag},
            {"position", {position.x, position.y, position.z}},
            {"yaw", angles.x},
            {"pitch", angles.y},
            {"roll", angles.z},
            {"template", asset}};
  }
};

TEST_F(MapEffectsTest, PlaceNamesTurnsAndKeepsEveryEffectWhoseTemplateLoaded) {
  AdoptEffects({Placement("A1", "fire", "fx/fire", {1, 2, 3}, {90, 0, 0}),
                Placement("A1", "smoke", "fx/none", {0, 0, 0}, {0, 0, 0}),
                Placement("B2", "fire", "fx/fire", {-4, 0, 8}, {30, 20, 10})});
  const auto data = OriginalMapEffectsData::Load();
  ASSERT_TRUE(data);
  // Loading keeps the placement whose template failed and logs its name; Place is what leaves it
  // out, giving two children from three placements.
  ASSERT_EQ(data->placements.size(), 3u);
  EXPECT_TRUE(log_.Contains("fx/none"));

  Platform::SceneObject& map = Scenes().CreateObject("kelvox_map_a1");
  Platform::SceneObject& node = data->Place(map);
  EXPECT_EQ(node.Name(), OriginalMapEffectsData::NodeName);
  EXPECT_EQ(node.Parent(), &map);
  ASSERT_EQ(node.Children().size(), 2u);
  // A child is named by tag and effect, so the two fires are told apart by "A1" and "B2".
  Platform::SceneObject& first = *node.FindChild("A1 fire");
  Platform::SceneObject& second = *node.FindChild("B2 fire");
  EXPECT_EQ(first.LocalPosition(), (Vec3{1, 2, 3}));
  // Roll about up acts first, then pitch about right, then the negated yaw about forward.
  for (const Vec3 v : {Vec3::Right(), Vec3::Up(), Vec3::Forward()}) {
    const Vec3 expected = Quat::AngleAxis(-30, Vec3::Forward()) *
                          (Quat::AngleAxis(20, Vec3::Right()) * (Quat::AngleAxis(10, Vec3::Up()) * v));
    // Comparing turned axes avoids comparing quaternions directly, where q and -q stand for the
    // same rotation.
    const Vec3 actual = second.LocalRotation() * v;
    EXPECT_NEAR(actual.x, expected.x, 1e-5);
    EXPECT_NEAR(actual.y, expected.y, 1e-5);
    EXPECT_NEAR(actual.z, expected.z, 1e-5);
  }

  // The template's effect runs its track on the child it names, and outlives its lifetime.
  Frames(60);
  // 60 frames are one second, twice the lifetime in the template.
  ASSERT_TRUE(node.FindChild("A1 fire"));
  auto* effect = first.GetComponent<OriginalSkillEffect>();
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->Persistent());
  const auto* renderer = first.FindChild("mesh")->GetComponent<Platform::MeshRenderer>();
  EXPECT_TRUE(renderer->Enabled());
  // The texture is set through the renderer's property block, so that is where the track's result
  // has to be read.
  EXPECT_EQ(renderer->PropertyBlock().GetTexture("_MainTex")->Name(), "fx/glow");
  EXPECT_EQ(first.FindChild("mesh")->GetComponent<Platform::MeshFilter>()->SharedMesh()->Name(), "fx/ring");
}

TEST_F(MapEffectsTest, TheCombatFeedbackAssetLoadsItsMembersAndFlightTuning) {
  AdoptEffects(json::array(), {{"exp", "fx/fire"},
                               {"arrival", "fx/burst"},
                               {"drop", "fx/missing"},
                               {"tail", "fx/tail"},
                               {"dropSound", "sound/drop"},
                               {"flight", {{"InitialVelocity", 700}, {"Period", 0.25}, {"angularVelocity", 45}}}});
  const auto data = CombatFeedbackData::Load();
  ASSERT_TRUE(data);
  // The root's name comes from inside the template ("fire"), not from the asset key ("fx/fire").
  EXPECT_EQ(data->exp->Root().name, "fire");
  EXPECT_EQ(data->arrival->Root().name, "burst");
  // Two ways to end up null: drop names an asset the pack lacks, while select is not mentioned at
  // all.
  EXPECT_FALSE(data->drop);
  EXPECT_FALSE(data->select);
  EXPECT_EQ(data->tail->Shader(), "trail");
  EXPECT_EQ(data->dropSound->Name(), "sound/drop");
  EXPECT_FLOAT_EQ(data->flight.InitialVelocity, 700);
  EXPECT_FLOAT_EQ(data->flight.Period, 0.25f);
  EXPECT_FLOAT_EQ(data->flight.angularVelocity, 45);
  // A tuning value the record leaves out reads as 0.
  EXPECT_FLOAT_EQ(data->flight.Range, 0);
  // The missing reference is named once, with the asset that names it.
  const auto lines = log_.Lines();
  // A line counts only if it holds both names, and the total must be exactly one, so a repeated
  // warning fails the test as well.
  EXPECT_EQ(std::ranges::count_if(lines, [](const Platform::LogLine& line) {
              return line.text.find("fx/missing") != std::string::npos &&
                     line.text.find(CombatFeedbackData::ResourceName) != std::string::npos;
            }),
            1);
}

// Each case breaks a different level: a single tuning value, a reference, and the flight record as
// a whole.
TEST_F(MapEffectsTest, AMalformedAssetCountsAsAbsentWithOneWarning) {
  struct Case {
    const char* name;
    json feedback;
  };
  const Case cases[] = {
      {"a tuning value of another kind", {{"flight", {{"Period", "fast"}}}}},
      {"a reference that is not a name", {{"exp", 5}}},
      {"a flight that is not a record", {{"flight", {1, 2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdoptEffects(json::array(), c.feedback, std::string(c.name) + ".pack");
    // The count is taken after the pack is adopted, so only warnings raised by Load make up the
    // difference.
    const size_t before = Warnings();
    EXPECT_FALSE(CombatFeedbackData::Load());
    EXPECT_EQ(Warnings(), before + 1);
    EXPECT_TRUE(log_.Contains(CombatFeedbackData::ResourceName));
    EXPECT_TRUE(log_.Contains("Json"));
  }
}

}  // namespace
}  // namespace Kelvox::World::Testing
