/*
 * Checks that a template loaded from a mounted pack builds the object tree its JSON describes,
 * with poses, component fields and references to other assets filled in. Torch() supplies the
 * JSON, which a test may alter before MountTorch() writes it to a pack next to the assets it
 * names. Problems in the JSON show up at Load, either as a logged omission or as a null reference,
 * before anything is instantiated.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/animation/Animator.h"
#include "platform/assets/PackFixture.h"
#include "platform/assets/Template.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform::Testing {
namespace {

using nlohmann::json;

// Records at Awake whether the tree below it was already complete.
class TreeProbe : public Component {
 public:
  bool sawChildren = false;

 protected:
  // Spark is a grandchild of the probe's object and inactive, so finding it means that both levels
  // exist and that the search covers inactive objects.
  void Awake() override { sawChildren = Object().FindDescendant("Spark") != nullptr; }
};

class TemplateTest : public PackFixture {
 protected:
  // The type has to be registered before a template naming it is loaded, because component types
  // that are not known are left out.
  static void SetUpTestSuite() { ComponentRegistry::Register<TreeProbe>("TreeProbe"); }

  static json Torch() {
    json spark = {{"name", "Spark"}, {"active", false}};
    json flame = {{"name", "Flame"},
                  {"position", {0, 1, 0}},
                  {"rotation", {0, 90, 0}},
                  {"layer", 3},
                  {"components", {{{"type", "Animator"}, {"fields", {{"controller", "Animators/flame"}}}}}},
                  {"children", {spark}}};
    // Nothing here registers "Sparkle", so loading has to drop that entry and keep the other three
    // components.
    return {{"name", "Torch"},
            {"scale", {2, 2, 2}},
            {"components",
             {{{"type", "TreeProbe"}},
              {{"type", "AudioSource"},
               {"fields", {{"clip", "Audio/crackle"}, {"loop", true}, {"volume", 0.4}, {"playOnAwake", false}}}},
              {{"type", "Camera"}, {"fields", {{"fieldOfView", 40}, {"main", true}}}},
              {{"type", "Sparkle"}}}},
            {"children", {flame}}};
  }
  std::shared_ptr<AssetPack> MountTorch(const json& torch = Torch()) {
    PackWriter writer;
    // These asset names must match the "clip" and "controller" fields in Torch() and the state's
    // clip below, since the references are resolved by name.
    writer.AddJson("Audio/crackle", "audio", {{"length", 2.5}});
    writer.AddJson("Clips/flicker", "clip", {{"length", 1}});
    writer.AddJson("Animators/flame", "animator",
                   {{"layers", {{{"name", "Base Layer"}, {"states", {{{"name", "Burn"}, {"clip", "Clips/flicker"}}}}}}}});
    writer.AddJson("Templates/torch", "template", torch);
    auto load = Mount(Write(writer));
    return load->Pack();
  }
};

TEST_F(TemplateTest, InstantiatesItsTreeWithConfiguredComponents) {
  auto pack = MountTorch();
  const AssetRef<Template> torch = pack->Load<Template>("Templates/torch");
  ASSERT_TRUE(torch);
  EXPECT_TRUE(log_.Contains("Template Templates/torch leaves out component type 'Sparkle'"));

  SceneObject& holder = Get<SceneManager>().CreateObject("Holder");
  SceneObject& made =
      torch->Instantiate(Get<SceneManager>().ActiveScene(), &holder, {10, 0, 0}, Quat::Euler(0, 90, 0));
  EXPECT_EQ(made.Parent(), &holder);
  EXPECT_EQ(made.Name(), "Torch");
  EXPECT_EQ(made.Position(), (Vec3{10, 0, 0}));
  EXPECT_EQ(made.LocalScale(), (Vec3{2, 2, 2}));
  SceneObject* flame = made.FindChild("Flame");
  ASSERT_NE(flame, nullptr);
  EXPECT_EQ(flame->Layer(), 3);
  // Flame's local offset (0, 1, 0) is doubled by the root's scale to (0, 2, 0), is unchanged by a
  // turn about Y, and lands at (10, 2, 0) once the root's position is added. Its own yaw of 90 on
  // top of the root's 90 gives the 180 checked next.
  EXPECT_NEAR(Vec3::Distance(flame->Position(), {10, 2, 0}), 0, 1e-5) << "children keep their local pose";
  EXPECT_LT(Quat::Angle(flame->Rotation(), Quat::Euler(0, 180, 0)), 0.01f);
  EXPECT_FALSE(flame->FindChild("Spark")->ActiveSelf());

  ASSERT_NE(made.GetComponent<TreeProbe>(), nullptr);
  EXPECT_TRUE(made.GetComponent<TreeProbe>()->sawChildren) << "components wake once the whole tree exists";
  const auto* source = made.GetComponent<AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->Clip()->Name(), "Audio/crackle");
  EXPECT_FLOAT_EQ(source->Clip()->Length(), 2.5f);
  EXPECT_TRUE(source->Loop());
  EXPECT_FLOAT_EQ(source->Volume(), 0.4f);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(Camera::Main(), made.GetComponent<Camera>());
  EXPECT_FLOAT_EQ(Camera::Main()->FieldOfView(), 40);
  const auto* animator = flame->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_TRUE(animator->CurrentState(0).IsName("Burn"));

  // A template can be instantiated repeatedly: the second tree shares no objects with the first,
  // and a null parent makes it a root.
  SceneObject& again = torch->Instantiate(Get<SceneManager>().ActiveScene(), nullptr, {}, {});
  EXPECT_NE(&again, &made);
  EXPECT_EQ(again.Parent(), nullptr);
  EXPECT_NE(again.FindChild("Flame"), flame);
}

TEST_F(TemplateTest, FieldsThatDoNotFitMakeTheTemplateNull) {
  json torch = Torch();
  // Index 1 is the AudioSource entry in Torch(). One field of the wrong type rejects the whole
  // template, unlike an unknown component type, which is merely left out.
  torch["components"][1]["fields"]["volume"] = "loud";
  auto pack = MountTorch(torch);
  EXPECT_FALSE(pack->Load<Template>("Templates/torch"));
  EXPECT_TRUE(log_.Contains("member \"volume\" of Templates/torch is not a finite number (Json)"));

  json deep = {{"name", "leaf"}};
  // Each pass wraps the previous tree in a new parent, so the leaf ends up below 70 nodes, 71
  // levels in all.
  for (int i = 0; i < 70; ++i) deep = {{"name", "node"}, {"children", {deep}}};
  PackWriter writer;
  writer.AddJson("Templates/deep", "template", deep);
  auto load = Mount(Write(writer, "deep.pack"));
  EXPECT_FALSE(load->Pack()->Load<Template>("Templates/deep")) << "nesting is bounded";
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
