/*
 * Checks terrain and mesh collision: bilinear height sampling, ray casts, a character controller
 * moving over the ground, and one-sided triangle hits. The fixture starts a runtime, and the tests
 * put their objects into its active scene through SceneManager. Rays reach the terrain through a
 * PhysicsWorld built on that scene, while the mesh test casts against its collider directly.
 * Expected heights come from the sample values scaled by the size, with the object's own height
 * added where a world position is meant.
 */
#include <gtest/gtest.h>

#include "platform/core/Error.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Terrain.h"
#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Platform::Testing {
namespace {

class TerrainTest : public RuntimeFixture {
 protected:
  TerrainTest() { Start(); }

  // A 3 × 3 field over 10 × 10 units, heights in tenths of size.y = 10: rising along x by 1 and along z by 2.
  Terrain& Slope(Vec3 position) {
    SceneObject& object = Get<SceneManager>().CreateObject("ground");
    object.SetPosition(position);
    // Samples run along x first, then z: index z * 3 + x holds 0.1 * x + 0.2 * z. Three samples
    // span 10 units, so they lie 5 apart, and the local point (5, 5) is 0.3 * 10 = 3 high.
    return object.AddComponent<Terrain>(3, Vec3{10, 10, 10},
                                        std::vector<float>{0, .1f, .2f, .2f, .3f, .4f, .4f, .5f, .6f});
  }
};

TEST_F(TerrainTest, SamplesBilinearlyRelativeToItsObjectAndClampsAtTheEdges) {
  const Terrain& terrain = Slope({100, 7, 200});
  // The result is relative to the object, so its height of 7 never shows, and the y of the queried
  // point has no effect. For (107.5, 201) the local point is (7.5, 1): 7.5 / 5 * 1 + 1 / 5 * 2 =
  // 1.9. Points past an edge take the nearest edge height, and a NaN coordinate gives 0.
  struct Case {
    Vec3 world;
    float height;
  } cases[] = {
      {{100, 0, 200}, 0},    {{105, 99, 200}, 1},  {{110, 0, 210}, 6},   {{102.5f, 0, 202.5f}, 1.5f},
      {{107.5f, 0, 201}, 1.9f}, {{90, 0, 190}, 0}, {{130, 0, 230}, 6},   {{std::nanf(""), 0, 200}, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(terrain.SampleHeight(c.world), c.height, 1e-5) << c.world.x << "," << c.world.z;
  EXPECT_TRUE(terrain.DrawHeightmap());
  EXPECT_TRUE(terrain.IsTerrain());
}

TEST_F(TerrainTest, BadFieldsAreArgumentErrors) {
  SceneObject& object = Get<SceneManager>().CreateObject("bad");
  // In turn: one sample per side spans no cell, three values cannot fill 2 × 2, a zero extent in
  // x, and a height that is NaN.
  EXPECT_THROW(object.AddComponent<Terrain>(1, Vec3{1, 1, 1}, std::vector<float>{0}), Error);
  EXPECT_THROW(object.AddComponent<Terrain>(2, Vec3{1, 1, 1}, std::vector<float>{0, 0, 0}), Error);
  EXPECT_THROW(object.AddComponent<Terrain>(2, Vec3{0, 1, 1}, std::vector<float>{0, 0, 0, 0}), Error);
  EXPECT_THROW(object.AddComponent<Terrain>(2, Vec3{1, 1, 1}, std::vector<float>{0, 0, std::nanf(""), 0}), Error);
}

TEST_F(TerrainTest, ARayStopsOnTheGroundAndTheControllerKeepsFeetOnIt) {
  Terrain& terrain = Slope({0, 1, 0});
  const auto hit = PhysicsWorld(Get<SceneManager>().ActiveScene()).Raycast(Ray({5, 50, 5}, Vec3::Down()), 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &terrain);
  // The object's height of 1 plus the sampled 3.
  EXPECT_NEAR(hit->point.y, 1 + 3, 1e-3);
  // The ground climbs 0.2 per unit along x and 0.4 along z, so the unit normal has y = 1 / sqrt(1
  // + 0.04 + 0.16), about 0.913.
  EXPECT_GT(hit->normal.y, 0.9f);

  SceneObject& walker = Get<SceneManager>().CreateObject("walker");
  walker.SetPosition({5, 10, 5});
  auto& controller = walker.AddComponent<CharacterController>();
  controller.Move({0, -3, 0});  // still in the air
  EXPECT_FALSE(controller.IsGrounded());
  EXPECT_NEAR(walker.Position().y, 7, 1e-5);
  controller.Move({5, -20, 0});  // through the ground: lifted onto it at (10, 5)
  EXPECT_TRUE(controller.IsGrounded());
  // The move alone would end at y = -13. At (10, 5) the field is 2 + 2 = 4 high and its object
  // stands at 1, so the feet end at 5.
  EXPECT_NEAR(walker.Position().y, 1 + 4, 1e-5);
  controller.Move({0, 0.005f, 0});  // within the tolerance
  EXPECT_TRUE(controller.IsGrounded());
  controller.Move({50, 0, 0});  // off the field: no ground, nothing stops the walker
  EXPECT_FALSE(controller.IsGrounded());
  EXPECT_NEAR(walker.Position().x, 60, 1e-5);
  controller.SetEnabled(false);
  // A disabled controller ignores the move, so x stays at 60.
  controller.Move({1, 0, 0});
  EXPECT_NEAR(walker.Position().x, 60, 1e-5);
}

TEST_F(TerrainTest, ARayFromAboveHitsAFlatField) {
  SceneObject& object = Get<SceneManager>().CreateObject("flat");
  object.SetPosition({0, -1, 0});
  // All samples are 0.1, which makes the surface 1 high locally and, with the object at -1,
  // exactly y = 0 in the world.
  Terrain& terrain = object.AddComponent<Terrain>(2, Vec3{10, 10, 10}, std::vector<float>(4, 0.1f));
  const PhysicsWorld world(Get<SceneManager>().ActiveScene());
  // The slanted ray drops 3 units while moving 3 in x and 1.5 in z, so it lands at (4, 0, 2.5),
  // still inside the field.
  for (const Ray& ray : {Ray({5, 5, 5}, Vec3::Down()), Ray({1, 3, 1}, {1, -1, 0.5f})}) {
    const auto hit = world.Raycast(ray, 100);
    ASSERT_TRUE(hit) << ray.direction.x;
    EXPECT_EQ(hit->collider, &terrain);
    EXPECT_NEAR(hit->point.y, 0, 1e-4);
  }
  EXPECT_FALSE(world.Raycast(Ray({5, -0.5f, 5}, Vec3::Down()), 100)) << "from under the ground";
}

TEST_F(TerrainTest, MeshTrianglesAreHitFromTheirFrontOnlyAndFollowTheirObject) {
  SceneObject& object = Get<SceneManager>().CreateObject("deck");
  // Two triangles of the square [0, 2]²: the first faces up, the second (same place, reverse order) down.
  auto mesh = AssetRef<Mesh>(std::make_shared<Mesh>(
      std::vector<Vec3>{{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, {0, 1, 2}},
      std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  auto& collider = object.AddComponent<MeshCollider>(mesh);
  RaycastHit hit;
  ASSERT_TRUE(collider.Raycast(Ray({0.5f, 5, 0.5f}, Vec3::Down()), hit, 10));
  EXPECT_NEAR(hit.point.y, 0, 1e-5) << "the downward triangle at y = 1 is not hit from above";
  EXPECT_NEAR(hit.normal.y, 1, 1e-5);
  // From below, the ray passes the upward triangle at y = 0 from behind and goes on to the
  // downward one at y = 1.
  ASSERT_TRUE(collider.Raycast(Ray({0.5f, -5, 0.5f}, Vec3::Up()), hit, 10));
  EXPECT_NEAR(hit.point.y, 1, 1e-5);
  EXPECT_FALSE(collider.Raycast(Ray({0.5f, 5, 0.5f}, Vec3::Down()), hit, 4.5f));  // too short
  EXPECT_FALSE(collider.Raycast(Ray({1.5f, 5, 1.5f}, Vec3::Down()), hit, 10));   // beyond the hypotenuse

  // Moved, turned half a turn about up, scaled twice in x: the square now spans x in [6, 10], z in [-2, 0].
  object.SetPosition({10, 3, 0});
  object.SetRotation(Quat::AngleAxis(180, Vec3::Up()));
  object.SetLocalScale({2, 1, 1});
  // A local point (x, z) now lands at (10 - 2x, -z), so this ray goes through local (0.5, 0.5),
  // the spot hit before the move. The distance is measured in world units: from 10 down to 3 is 7.
  ASSERT_TRUE(collider.Raycast(Ray({9, 10, -0.5f}, Vec3::Down()), hit, 20));
  EXPECT_NEAR(hit.point.y, 3, 1e-4);
  EXPECT_NEAR(hit.distance, 7, 1e-4);
  EXPECT_EQ(hit.collider, &collider);
  const Bounds bounds = collider.WorldBounds();
  EXPECT_NEAR(bounds.Min().x, 6, 1e-4);
  EXPECT_NEAR(bounds.Max().z, 0, 1e-4);
  // The collider stays attached, but an inactive object takes its colliders out of ray casts.
  object.SetActive(false);
  EXPECT_FALSE(collider.Raycast(Ray({9, 10, -0.5f}, Vec3::Down()), hit, 20));
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
