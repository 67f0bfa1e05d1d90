/*
 * Checks ray and line casts against box colliders: which box is hit, where and with what normal,
 * and which boxes a cast passes over. Tests place boxes through the fixture, then query a
 * PhysicsWorld built for the active scene at each call. Most rays start at the origin and look
 * along +z, so expected distances follow from a box's z and half its depth.
 */
#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Platform::Testing {
namespace {

class PhysicsWorldTest : public RuntimeFixture {
 protected:
  PhysicsWorldTest() { Start(); }

  // With the default size of one, a box at z 5 has its near face at z 4.5.
  BoxCollider& Box(const char* name, Vec3 position, Vec3 size = Vec3::One()) {
    SceneObject& object = Get<SceneManager>().CreateObject(name);
    object.SetPosition(position);
    auto& box = object.AddComponent<BoxCollider>();
    box.SetSize(size);
    return box;
  }
  PhysicsWorld World() { return PhysicsWorld(Get<SceneManager>().ActiveScene()); }
  static Ray Along(Vec3 from, Vec3 direction) { return Ray(from, direction); }
};

TEST_F(PhysicsWorldTest, ARayHitsTheNearestBoxAtItsFaceWithTheFaceNormal) {
  Box("far", {0, 0, 10});
  // Made after the far box, so that nearness and not creation order must decide. Its depth of 2
  // puts the near face at 5 − 1 = 4.
  BoxCollider& near = Box("near", {0, 0, 5}, {2, 2, 2});
  const auto hit = World().Raycast(Along({0, 0, 0}, Vec3::Forward()), 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &near);
  EXPECT_FLOAT_EQ(hit->distance, 4);
  EXPECT_FLOAT_EQ(hit->point.z, 4);
  EXPECT_FLOAT_EQ(hit->normal.z, -1);
}

TEST_F(PhysicsWorldTest, TheBoxTurnsAndScalesWithItsObject) {
  BoxCollider& box = Box("slab", {0, 0, 10}, {1, 1, 1});
  box.SetCenter({0, 0, 1});
  // Turned 90 degrees about up, the local forward offset of the centre points along world x.
  box.Object().SetRotation(Quat::AngleAxis(90, Vec3::Up()));
  box.Object().SetLocalScale({1, 1, 4});
  const auto hit = World().Raycast(Along({10, 0, 10}, Vec3::Left()), 100);
  ASSERT_TRUE(hit);
  // Centre at x = 4 (scaled offset), half-depth 2 along world x: the face at x = 6.
  EXPECT_NEAR(hit->point.x, 6, 1e-4);
  EXPECT_NEAR(hit->normal.x, 1, 1e-4);
  const Bounds bounds = box.WorldBounds();
  // The turn swaps the axes: the scaled half-depth 4 / 2 = 2 lies along world x, and the
  // half-width 0.5 along world z.
  EXPECT_NEAR(bounds.extents.x, 2, 1e-4);
  EXPECT_NEAR(bounds.extents.z, 0.5, 1e-4);
}

TEST_F(PhysicsWorldTest, WhatACastSkips) {
  // A case starts from a plain box at z 5, well within the cast's reach of 20, and arrange changes
  // what is being tested. The box around the ray's start spans z −1 to 3: leaving it through its
  // far side doesn't count as a hit.
  struct Case {
    const char* name;
    std::function<void(BoxCollider&)> arrange;
    LayerMask mask;
    Triggers triggers;
    bool hit;
  };
  const Case cases[] = {
      {"plain box", [](BoxCollider&) {}, LayerMask::All(), Triggers::Ignore, true},
      {"trigger ignored", [](BoxCollider& b) { b.SetTrigger(true); }, LayerMask::All(), Triggers::Ignore, false},
      {"trigger asked for", [](BoxCollider& b) { b.SetTrigger(true); }, LayerMask::All(), Triggers::Collide, true},
      {"layer outside mask", [](BoxCollider& b) { b.Object().SetLayer(5); }, LayerMask::Of(2), Triggers::Ignore,
       false},
      {"layer in mask", [](BoxCollider& b) { b.Object().SetLayer(5); }, LayerMask::Of(5) | LayerMask::Of(2),
       Triggers::Ignore, true},
      {"disabled collider", [](BoxCollider& b) { b.SetEnabled(false); }, LayerMask::All(), Triggers::Collide, false},
      {"inactive object", [](BoxCollider& b) { b.Object().SetActive(false); }, LayerMask::All(), Triggers::Collide,
       false},
      {"beyond the distance", [](BoxCollider& b) { b.Object().SetPosition({0, 0, 50}); }, LayerMask::All(),
       Triggers::Ignore, false},
      {"behind the ray", [](BoxCollider& b) { b.Object().SetPosition({0, 0, -5}); }, LayerMask::All(),
       Triggers::Ignore, false},
      {"ray starts inside", [](BoxCollider& b) { b.SetSize({4, 4, 4}); b.Object().SetPosition({0, 0, 1}); },
       LayerMask::All(), Triggers::Ignore, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxCollider& box = Box(c.name, {0, 0, 5});
    c.arrange(box);
    const auto hit = World().Raycast(Along({0, 0, 0}, Vec3::Forward()), 20, c.mask, c.triggers);
    EXPECT_EQ(hit.has_value(), c.hit);
    if (hit) {
      EXPECT_EQ(hit->collider, &box);
    }
    // Without this, a box from an earlier case could be hit in place of the next one.
    box.Object().Destroy();
    Frames(1);
  }
}

TEST_F(PhysicsWorldTest, ALinecastEndsAtItsEndPoint) {
  Box("wall", {0, 0, 5});
  // The wall's face is at z 4.5: a line to z 4 stops short of it, and one to z 6 crosses it. A
  // line of no length has no direction and hits nothing.
  EXPECT_FALSE(World().Linecast({0, 0, 0}, {0, 0, 4}));
  const auto hit = World().Linecast({0, 0, 0}, {0, 0, 6});
  ASSERT_TRUE(hit);
  EXPECT_FLOAT_EQ(hit->distance, 4.5);
  EXPECT_FALSE(World().Linecast({0, 0, 0}, {0, 0, 0}));
}

TEST_F(PhysicsWorldTest, DegenerateCastsHitNothing) {
  Box("wall", {0, 0, 5});
  // Comparisons with NaN are false, so a range check can let it through unnoticed. The wall is in
  // reach of a proper cast, so the misses below come from the bad input alone.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(World().Raycast(Along({0, 0, 0}, Vec3::Zero()), 20));
  EXPECT_FALSE(World().Raycast(Along({nan, 0, 0}, Vec3::Forward()), 20));
  EXPECT_FALSE(World().Raycast(Along({0, 0, 0}, Vec3::Forward()), nan));
  EXPECT_FALSE(World().Raycast(Along({0, 0, 0}, Vec3::Forward()), -1));
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
