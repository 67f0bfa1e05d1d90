/*
 * Checks that meshes, materials and templates load from a mounted pack. The tests write JSON
 * entries with a path and a type tag, mount the result and load by path. Malformed entries must
 * come back as null without spoiling their neighbours, and a template must build an object whose
 * components are connected to the assets it names.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/assets/PackFixture.h"
#include "platform/assets/Template.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform::Testing {
namespace {

using nlohmann::json;

class MeshAssetTest : public PackFixture {};

TEST_F(MeshAssetTest, MeshesAndMaterialsLoadByTagAndBrokenOnesLoadAsNull) {
  PackWriter writer;
  // Vertices are one flat list of x, y, z: here (0, 0, 0), (2, 0, 0) and (0, 1, 3). Their smallest
  // and largest coordinates give the bounds expected below.
  writer.AddJson("Meshes/tri", "mesh", {{"vertices", {0, 0, 0, 2, 0, 0, 0, 1, 3}}, {"triangles", {0, 1, 2}}});
  // Index 3 is one past the last of three vertices. The next two entries break other rules: four
  // numbers do not divide into triples, and an index may not be negative.
  writer.AddJson("Meshes/past-end", "mesh", {{"vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0}}, {"triangles", {0, 1, 3}}});
  writer.AddJson("Meshes/half-vertex", "mesh", {{"vertices", {0, 0, 0, 1}}});
  writer.AddJson("Meshes/negative", "mesh", {{"vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0}}, {"triangles", {0, -1, 2}}});
  writer.AddJson("Materials/glow", "material", {{"shader", "additive"}, {"color", {1, 0.5, 0, 0.25}}});
  writer.AddJson("Materials/bad", "material", {{"color", "red"}});
  auto pack = Mount(Write(writer))->Pack();
  // Broken entries do not stop the pack from mounting; they show up when they are loaded.
  ASSERT_TRUE(pack);

  const auto mesh = pack->Load<Mesh>("Meshes/tri");
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->Triangles().size(), 3u);
  EXPECT_EQ(mesh->LocalBounds(), Bounds::MinMax({0, 0, 0}, {2, 1, 3}));
  for (const char* broken : {"Meshes/past-end", "Meshes/half-vertex", "Meshes/negative"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(pack->Load<Mesh>(broken));
    // The log has to name the path, since a null result alone does not tell which asset failed.
    EXPECT_TRUE(log_.Contains(broken));
  }
  const auto material = pack->Load<Material>("Materials/glow");
  ASSERT_TRUE(material);
  EXPECT_EQ(material->Shader(), "additive");
  EXPECT_EQ(material->MainColor(), (Color{1, 0.5f, 0, 0.25f}));
  EXPECT_FALSE(pack->Load<Material>("Materials/bad"));
}

TEST_F(MeshAssetTest, TemplatesCarryMeshFiltersRenderersAndBoxColliders) {
  PackWriter writer;
  writer.AddJson("Meshes/tri", "mesh", {{"vertices", {0, 0, 0, 2, 0, 0, 0, 1, 3}}, {"triangles", {0, 1, 2}}});
  // An empty object is enough for a material, as all its fields are optional.
  writer.AddJson("Materials/glow", "material", json::object());
  // Component fields refer to assets by their path in the pack, and a loaded asset carries that
  // path as its name, which the checks below rely on.
  writer.AddJson("Templates/crate", "template",
                 {{"name", "Crate"},
                  {"components",
                   {{{"type", "MeshFilter"}, {"fields", {{"mesh", "Meshes/tri"}}}},
                    {{"type", "MeshRenderer"}, {"fields", {{"materials", {"Materials/glow"}}, {"castShadows", false}}}},
                    {{"type", "BoxCollider"},
                     {"fields", {{"center", {0, 0.5, 0}}, {"size", {1, 2, 1}}, {"isTrigger", true}}}}}}});
  auto pack = Mount(Write(writer))->Pack();
  const auto crate = pack->Load<Template>("Templates/crate");
  ASSERT_TRUE(crate);
  SceneObject& made = crate->Instantiate(Get<SceneManager>().ActiveScene(), nullptr, {10, 0, 0}, Quat::Identity());
  EXPECT_EQ(made.GetComponent<MeshFilter>()->SharedMesh()->Name(), "Meshes/tri");
  const auto* renderer = made.GetComponent<MeshRenderer>();
  EXPECT_FALSE(renderer->CastsShadows());
  EXPECT_EQ(renderer->SharedMaterial()->Name(), "Materials/glow");
  // The mesh spans x from 0 to 2, so its centre at 1 moves to 11 with the object at 10. The
  // renderer gets the mesh from the filter on the same object.
  EXPECT_NEAR(renderer->WorldBounds().center.x, 11, 1e-5);
  const auto* box = made.GetComponent<BoxCollider>();
  EXPECT_TRUE(box->IsTrigger());
  EXPECT_EQ(box->Size(), (Vec3{1, 2, 1}));
  // The size is the full edge length, not half of it: y runs from 0.5 - 1 to 0.5 + 1 and x from 10
  // - 0.5 to 10 + 0.5.
  EXPECT_EQ(box->WorldBounds(), Bounds::MinMax({9.5f, -0.5f, -0.5f}, {10.5f, 1.5f, 0.5f}));
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
