/*
 * Checks what renderers report and keep: world bounds, mesh validation, property blocks per slot,
 * and the points of a trail. Meshes are built in memory and no picture is examined; the tests read
 * the state back from the components. Trails change as frames pass, so that test alternates
 * between moving the object and running frames.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Error.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Platform::Testing {
namespace {

class RendererTest : public RuntimeFixture {
 protected:
  RendererTest() { Start(); }
  SceneObject& Object(const char* name) { return Get<SceneManager>().CreateObject(name); }
  static AssetRef<Mesh> Quad(float half) {
    return AssetRef<Mesh>(std::make_shared<Mesh>(
        std::vector<Vec3>{{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}},
        std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  }
};

TEST_F(RendererTest, AMeshRendererCoversItsFiltersMeshInWorldSpace) {
  SceneObject& object = Object("quad");
  auto& renderer = object.AddComponent<MeshRenderer>();
  // Without a filter there is no mesh, and the bounds are empty rather than an error. The filter
  // added afterwards must still be picked up, so the order of adding the two does not matter.
  EXPECT_EQ(renderer.WorldBounds().extents, Vec3::Zero());
  object.AddComponent<MeshFilter>().SetSharedMesh(Quad(1));
  object.SetPosition({5, 1, 0});
  // A quarter turn about x carries the quad's z extent into y. Half the edge is 1, and the scale
  // of 2 makes it 2.
  object.SetRotation(Quat::AngleAxis(90, Vec3::Right()));
  object.SetLocalScale({2, 2, 2});
  const Bounds bounds = renderer.WorldBounds();
  EXPECT_NEAR(bounds.center.x, 5, 1e-5);
  EXPECT_NEAR(bounds.center.y, 1, 1e-5);
  // The quad stood up: wide in x and y, flat in z.
  EXPECT_NEAR(bounds.extents.x, 2, 1e-5);
  EXPECT_NEAR(bounds.extents.y, 2, 1e-5);
  EXPECT_NEAR(bounds.extents.z, 0, 1e-5);
}

TEST_F(RendererTest, AMeshRejectsTrianglesOutsideItsVertices) {
  // Index 1 does not exist with a single vertex, and in the next line two indices do not make a
  // triangle. A mesh without triangles is valid, and its bounds come from the vertices alone.
  EXPECT_THROW(Mesh({{0, 0, 0}}, {0, 0, 1}), Error);
  EXPECT_THROW(Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1}), Error);
  const Mesh mesh({{1, 2, 3}, {-1, 0, 5}}, {});
  EXPECT_EQ(mesh.LocalBounds(), Bounds::MinMax({-1, 0, 3}, {1, 2, 5}));
}

TEST_F(RendererTest, PropertyBlocksOverwriteByNameAndSlotsFallBackToTheSharedBlock) {
  auto& renderer = Object("r").AddComponent<MeshRenderer>();
  MaterialPropertyBlock block;
  block.SetColor("_Color", Color{1, 0, 0, 1});
  block.SetColor("_Color", Color{0, 1, 0, 0.5f});
  auto texture = AssetRef<Texture>(std::make_shared<Texture2D>(4, 4));
  block.SetTexture("_MainTex", texture);
  renderer.SetPropertyBlock(block);
  // The block is cleared and filled again, so the renderer must have kept its own copy of the
  // first contents for the checks below to hold.
  block.Clear();
  block.SetFloat("_Cutoff", 0.5f);
  renderer.SetPropertyBlock(block, 1);

  EXPECT_EQ(renderer.PropertyBlock().GetColor("_Color"), (Color{0, 1, 0, 0.5f}));
  EXPECT_EQ(renderer.PropertyBlock().GetTexture("_MainTex"), texture);
  EXPECT_FALSE(renderer.PropertyBlock().GetFloat("_Cutoff"));
  EXPECT_EQ(renderer.PropertyBlock(1).GetFloat("_Cutoff"), 0.5f);
  // A slot with its own block does not merge with the shared one: slot 1 has no _Color at all.
  // Slot 3 was never set and reads the whole shared block.
  EXPECT_FALSE(renderer.PropertyBlock(1).GetColor("_Color"));
  EXPECT_EQ(renderer.PropertyBlock(3).GetColor("_Color"), (Color{0, 1, 0, 0.5f}));
  // Counts the calls to SetPropertyBlock, not the values set inside the blocks.
  EXPECT_EQ(renderer.PropertyBlockWrites(), 2);
}

TEST_F(RendererTest, ATrailKeepsPointsApartByItsDistanceAndForItsTime) {
  SceneObject& object = Object("orb");
  auto& trail = object.AddComponent<TrailRenderer>();
  trail.SetTime(0.1f);
  trail.SetMinVertexDistance(0.5f);
  Frames(1);
  object.SetPosition({0.2f, 0, 0});  // too close to the first point
  Frames(1);
  ASSERT_EQ(trail.Points().size(), 1u);
  object.SetPosition({1, 0, 0});
  Frames(1);
  ASSERT_EQ(trail.Points().size(), 2u);
  EXPECT_EQ(trail.Points().back().position, (Vec3{1, 0, 0}));
  // The two points lie at x = 0 and x = 1, so the extent, being half the width, is 0.5.
  EXPECT_NEAR(trail.WorldBounds().extents.x, 0.5, 1e-6);
  // By the end of these frames the first point is seven frames old and the second five, and the
  // limit of 0.1 s falls between them.
  Frames(5);  // the first point is older than 0.1 s now, the second not yet
  ASSERT_EQ(trail.Points().size(), 1u);
  EXPECT_EQ(trail.Points().front().position, (Vec3{1, 0, 0}));
  // Emission is off, so no new point can take the place of the last one when it expires.
  trail.SetEmitting(false);
  Frames(7);
  EXPECT_TRUE(trail.Points().empty());
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
