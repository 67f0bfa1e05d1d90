#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Terrain.h"
#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Platform::Testing {
namespace {

class SphereCastTest : public RuntimeFixture {
 public:
  // Public, so that the case tables can build their shapes.
  SphereCastTest() { Start(); }

  SceneObject& Object(const char* name, Vec3 position) {
    SceneObject& object = Get<SceneManager>().CreateObject(name);
    object.SetPosition(position);
    return object;
  }
  // A 2 × 2 × 2 box centred at (0, 0, 5): its near face is z = 4.
  BoxCollider& Box(Vec3 position = {0, 0, 5}, Vec3 size = {2, 2, 2}) {
    auto& box = Object("box", position).AddComponent<BoxCollider>();
    box.SetSize(size);
    return box;
  }
  // A 2 × 2 square in the plane z = 5 of its object, facing −z.
  MeshCollider& Quad(Vec3 position = {}, float scale = 1) {
    SceneObject& object = Object("quad", position);
    object.SetLocalScale({scale, scale, scale});
    auto mesh = std::make_shared<Mesh>(std::vector<Vec3>{{-1, -1, 5}, {-1, 1, 5}, {1, -1, 5}, {1, 1, 5}},
                                       std::vector<uint32_t>{0, 1, 2, 2, 1, 3});
    return object.AddComponent<MeshCollider>(AssetRef<Mesh>(mesh));
  }
  // 10 × 10 units at the origin; heights given per sample in units of 10.
  Terrain& Ground(int resolution, std::vector<float> heights) {
    return Object("ground", {}).AddComponent<Terrain>(resolution, Vec3{10, 10, 10}, std::move(heights));
  }
  // The plane y = 0.2 x + 0.4 z.
  Terrain& Slope() { return Ground(3, {0, .1f, .2f, .2f, .3f, .4f, .4f, .5f, .6f}); }
  // Level at height 2.
  Terrain& Flat() { return Ground(2, {.2f, .2f, .2f, .2f}); }

  PhysicsWorld World() { return PhysicsWorld(Get<SceneManager>().ActiveScene()); }
};

Vec3 Unit(Vec3 v) { return v.Normalized(); }

TEST_F(SphereCastTest, FirstContactAgainstEachShape) {
  const float slopeRise = 0.5f * std::sqrt(1.2f);  // how far above a plane of slope (0.2, 0.4) a sphere of 0.5 touches
  const Vec3 slopeNormal = Unit({-0.2f, 1, -0.4f});
  struct Case {
    const char* name;
    std::function<Collider&(SphereCastTest&)> shape;
    Vec3 origin;
    Vec3 direction;
    float radius;
    float maxDistance;
    bool hit;
    float distance;
    Vec3 normal;
    Vec3 point;
  };
  const Case cases[] = {
      {"box face", [](auto& t) -> Collider& { return t.Box(); }, {0, 0, 0}, {0, 0, 1}, 0.5f, 20, true, 3.5f,
       {0, 0, -1}, {0, 0, 4}},
      {"box face within reach", [](auto& t) -> Collider& { return t.Box(); }, {0, 0, 0}, {0, 0, 1}, 0.5f, 3.5f,
       true, 3.5f, {0, 0, -1}, {0, 0, 4}},
      {"box out of reach", [](auto& t) -> Collider& { return t.Box(); }, {0, 0, 0}, {0, 0, 1}, 0.5f, 3.4f, false, 0, {}, {}},
      // Beside the face, the sphere meets the box's vertical edge x = 1, z = 4: 0.3² + (z − 4)² = 0.5².
      {"box edge", [](auto& t) -> Collider& { return t.Box(); }, {1.3f, 0, 0}, {0, 0, 1}, 0.5f, 20, true, 3.6f,
       {0.6f, 0, -0.8f}, {1, 0, 4}},
      // Off the corner (1, 1, 4) by 0.3 on x and y: (z − 4)² = 0.25 − 0.18.
      {"box corner", [](auto& t) -> Collider& { return t.Box(); }, {1.3f, 1.3f, 0}, {0, 0, 1}, 0.5f, 20, true,
       4 - std::sqrt(0.07f), Unit({0.3f, 0.3f, -std::sqrt(0.07f)}), {1, 1, 4}},
      // Inside the grown box yet 0.57 from the corner's line: a miss that only the rounded edges tell.
      {"beside the box corner", [](auto& t) -> Collider& { return t.Box(); }, {1.4f, 1.4f, 0}, {0, 0, 1}, 0.5f, 20,
       false, 0, {}, {}},
      {"beside the box", [](auto& t) -> Collider& { return t.Box(); }, {1.6f, 0, 0}, {0, 0, 1}, 0.5f, 20, false, 0, {}, {}},
      // Turned 45° about up, the box shows the origin a vertical edge at z = 5 − √2.
      {"turned box", [](auto& t) -> Collider& {
         BoxCollider& box = t.Box();
         box.Object().SetRotation(Quat::AngleAxis(45, Vec3::Up()));
         return box;
       }, {0, 0, 0}, {0, 0, 1}, 0.5f, 20, true, 4.5f - std::sqrt(2.0f), {0, 0, -1}, {0, 0, 5 - std::sqrt(2.0f)}},
      // Scaled to 4 along x, the face x = 2 is met from the side.
      {"scaled box", [](auto& t) -> Collider& {
         BoxCollider& box = t.Box({0, 0, 0});
         box.Object().SetLocalScale({2, 1, 1});
         return box;
       }, {10, 0, 0}, {-1, 0, 0}, 0.5f, 20, true, 7.5f, {1, 0, 0}, {2, 0, 0}},
      {"mesh face", [](auto& t) -> Collider& { return t.Quad(); }, {0, 0, 0}, {0, 0, 1}, 0.5f, 20, true, 4.5f,
       {0, 0, -1}, {0, 0, 5}},
      {"mesh edge", [](auto& t) -> Collider& { return t.Quad(); }, {1.3f, 0, 0}, {0, 0, 1}, 0.5f, 20, true, 4.6f,
       {0.6f, 0, -0.8f}, {1, 0, 5}},
      {"beside the mesh", [](auto& t) -> Collider& { return t.Quad(); }, {1.6f, 0, 0}, {0, 0, 1}, 0.5f, 20, false, 0, {}, {}},
      {"mesh from behind", [](auto& t) -> Collider& { return t.Quad(); }, {0, 0, 10}, {0, 0, -1}, 0.5f, 20, false, 0, {}, {}},
      {"scaled mesh edge", [](auto& t) -> Collider& { return t.Quad({0, 0, 0}, 2); }, {2.3f, 0, 0}, {0, 0, 1}, 0.5f,
       20, true, 9.6f, {0.6f, 0, -0.8f}, {2, 0, 10}},
      {"flat ground from above", [](auto& t) -> Collider& { return t.Flat(); }, {5, 10, 5}, {0, -1, 0}, 0.5f, 20,
       true, 7.5f, {0, 1, 0}, {5, 2, 5}},
      // Off the field's edge by 0.3, the sphere still lands on the edge: 2 + √(0.5² − 0.3²).
      {"ground edge", [](auto& t) -> Collider& { return t.Flat(); }, {-0.3f, 10, 5}, {0, -1, 0}, 0.5f, 20, true,
       7.6f, {-0.6f, 0.8f, 0}, {0, 2, 5}},
      {"beside the ground", [](auto& t) -> Collider& { return t.Flat(); }, {-0.6f, 10, 5}, {0, -1, 0}, 0.5f, 20,
       false, 0, {}, {}},
      {"slope from above", [](auto& t) -> Collider& { return t.Slope(); }, {5, 20, 5}, {0, -1, 0}, 0.5f, 30, true,
       17 - slopeRise, slopeNormal, Vec3{5, 20 - 17 + slopeRise, 5} - slopeNormal * 0.5f},
      // Level along x at z = 5, 4 high: the ground 2 + 0.2 x rises to meet the sphere.
      {"slope met sideways", [](auto& t) -> Collider& { return t.Slope(); }, {1, 4, 5}, {1, 0, 0}, 0.5f, 20, true,
       (2 - slopeRise) / 0.2f - 1, slopeNormal,
       Vec3{(2 - slopeRise) / 0.2f, 4, 5} - slopeNormal * 0.5f},
      {"ground under a long cast", [](auto& t) -> Collider& { return t.Flat(); }, {0.5f, 2.6f, 0.5f},
       Unit({1, 0, 1}), 0.5f, 100, false, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collider& shape = c.shape(*this);
    const auto hit = World().SphereCast(c.origin, c.radius, c.direction, c.maxDistance);
    ASSERT_EQ(hit.has_value(), c.hit);
    if (hit) {
      EXPECT_EQ(hit->collider, &shape);
      EXPECT_NEAR(hit->distance, c.distance, 0.01);
      EXPECT_NEAR(Vec3::Distance(hit->normal, c.normal), 0, 0.01);
      EXPECT_NEAR(Vec3::Distance(hit->point, c.point), 0, 0.01);
    }
    shape.Object().Destroy();
    Frames(1);
  }
}

// An independent answer for curved ground: the sphere touches once some point of a fine grid over its disc holds
// ground within its lower half, found by bisection on the distance.
float TouchDistanceByGrid(const Terrain& ground, Vec3 origin, Vec3 direction, float radius, float maxDistance) {
  const auto touches = [&](float t) {
    const Vec3 centre = origin + direction * t;
    constexpr int kSteps = 40;
    for (int i = -kSteps; i <= kSteps; ++i) {
      for (int j = -kSteps; j <= kSteps; ++j) {
        const float dx = radius * static_cast<float>(i) / kSteps;
        const float dz = radius * static_cast<float>(j) / kSteps;
        const float d2 = dx * dx + dz * dz;
        if (d2 > radius * radius) continue;
        const Vec3 q{centre.x + dx, 0, centre.z + dz};
        if (ground.SampleHeight(q) >= centre.y - std::sqrt(radius * radius - d2)) return true;
      }
    }
    return false;
  };
  float clear = 0;
  float touching = maxDistance;
  for (float t = 0; t <= maxDistance; t += 0.05f) {
    if (touches(t)) {
      touching = t;
      break;
    }
    clear = t;
  }
  for (int n = 0; n < 20; ++n) {
    const float mid = (clear + touching) / 2;
    (touches(mid) ? touching : clear) = mid;
  }
  return touching;
}

TEST_F(SphereCastTest, RoughGroundIsMetWithinAHundredthOfTheTouch) {
  // 9 × 9 scattered heights up to 1.5 over 10 × 10: twisted cells, ridges and pits, steeper than any map.
  std::vector<float> heights(81);
  for (size_t k = 0; k < heights.size(); ++k) {
    const float v = std::sin(static_cast<float>(k % 9) * 12.9898f + static_cast<float>(k / 9) * 78.233f) * 43758.5453f;
    heights[k] = (v - std::floor(v)) * 0.15f;
  }
  Terrain& ground = Ground(9, heights);
  struct Case {
    Vec3 origin;
    Vec3 direction;
  } cases[] = {
      // Both once landed late by 0.03 to 0.06, where the highest point under the sphere sits on a cell's border.
      {{8.024882f, 4.360932f, 3.364889f}, {-0.554398f, -0.580745f, 0.596136f}},
      {{1.219588f, 3.604106f, 3.876822f}, {0.896130f, -0.427346f, 0.119692f}},
      {{5, 6, 5}, {0, -1, 0}},
      {{0.5f, 1.1f, 6.3f}, {1, 0, 0}},
      {{3.3f, 5, 7.7f}, Unit({0.2f, -1, -0.3f})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.origin.x << "," << c.origin.y << "," << c.origin.z);
    const auto hit = World().SphereCast(c.origin, 0.22f, c.direction, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &ground);
    EXPECT_NEAR(hit->distance, TouchDistanceByGrid(ground, c.origin, c.direction, 0.22f, 20), 0.01);
    // The contact lies on the ground, one radius from the centre.
    EXPECT_NEAR(hit->point.y, ground.SampleHeight(hit->point), 0.01);
    EXPECT_NEAR(Vec3::Distance(hit->point, c.origin + c.direction * hit->distance), 0.22f, 0.01);
  }
}

TEST_F(SphereCastTest, ASphereStartingInAShapePassesThroughItToTheNext) {
  struct Case {
    const char* name;
    std::function<Collider&(SphereCastTest&)> shape;
    Vec3 origin;
  } cases[] = {
      {"overlapping a box face", [](auto& t) -> Collider& { return t.Box(); }, {0, 0, 3.7f}},
      {"centre inside a box", [](auto& t) -> Collider& { return t.Box(); }, {0, 0, 5}},
      {"touching a mesh", [](auto& t) -> Collider& { return t.Quad(); }, {0.5f, 0, 4.8f}},
      {"touching a mesh edge", [](auto& t) -> Collider& { return t.Quad(); }, {1.2f, 0, 4.8f}},
      {"under the ground", [](auto& t) -> Collider& {
         Terrain& ground = t.Flat();
         ground.Object().SetPosition({-5, -1, 0});
         return ground;
       }, {0, 0, 0}},
  };
  // Beyond every shape, a wall whose face is z = 9.
  BoxCollider& wall = Box({0, 0, 10}, {6, 6, 2});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Collider& shape = c.shape(*this);
    const auto hit = World().SphereCast(c.origin, 0.5f, Vec3::Forward(), 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &wall);
    EXPECT_NEAR(hit->distance, 9 - 0.5f - c.origin.z, 0.01);
    shape.Object().Destroy();
    Frames(1);
  }
}

TEST_F(SphereCastTest, TheCameraCastSkipsLayerTwoAndTriggersAndTakesTheNearest) {
  // The camera's cast: radius 0.22 back from the pivot, every layer but 2, triggers ignored.
  const LayerMask camera = ~LayerMask::Of(2);
  BoxCollider& deck = Box({0, 0, -2});
  deck.Object().SetLayer(2);
  BoxCollider& trigger = Box({0, 0, -3});
  trigger.SetTrigger(true);
  BoxCollider& wall = Box({0, 0, -8});
  BoxCollider& far = Box({0, 0, -12});
  const auto hit = World().SphereCast({0, 0, 0}, 0.22f, Vec3::Back(), 35, camera, Triggers::Ignore);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &wall);
  EXPECT_NEAR(hit->distance, 7 - 0.22f, 0.01);

  const auto withTriggers = World().SphereCast({0, 0, 0}, 0.22f, Vec3::Back(), 35, camera, Triggers::Collide);
  ASSERT_TRUE(withTriggers);
  EXPECT_EQ(withTriggers->collider, &trigger);
  const auto everyLayer = World().SphereCast({0, 0, 0}, 0.22f, Vec3::Back(), 35);
  ASSERT_TRUE(everyLayer);
  EXPECT_EQ(everyLayer->collider, &deck);
  EXPECT_FALSE(World().SphereCast({0, 0, 0}, 0.22f, Vec3::Back(), 35, LayerMask::Of(4)))
      << "the mask also keeps the other layers out";
  wall.SetEnabled(false);
  EXPECT_EQ(World().SphereCast({0, 0, 0}, 0.22f, Vec3::Back(), 35, camera)->collider, &far);
  far.Object().SetActive(false);
  EXPECT_FALSE(World().SphereCast({0, 0, 0}, 0.22f, Vec3::Back(), 35, camera));
}

TEST_F(SphereCastTest, RadiusZeroIsARayAndDegenerateCastsHitNothing) {
  Box();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto ray = World().SphereCast({0, 0, 0}, 0, Vec3::Forward(), 20);
  ASSERT_TRUE(ray);
  EXPECT_FLOAT_EQ(ray->distance, 4);
  EXPECT_FALSE(World().SphereCast({0, 0, 0}, -0.1f, Vec3::Forward(), 20));
  EXPECT_FALSE(World().SphereCast({0, 0, 0}, nan, Vec3::Forward(), 20));
  EXPECT_FALSE(World().SphereCast({0, 0, 0}, 0.2f, Vec3::Zero(), 20));
  EXPECT_FALSE(World().SphereCast({nan, 0, 0}, 0.2f, Vec3::Forward(), 20));
  EXPECT_FALSE(World().SphereCast({0, 0, 0}, 0.2f, Vec3::Forward(), nan));
  EXPECT_FALSE(World().SphereCast({0, 0, 0}, 0.2f, Vec3::Forward(), -1));
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
