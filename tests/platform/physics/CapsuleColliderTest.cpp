/*
 * Casts rays at one upright capsule and reads its bounds to pin down its shape, its trigger and
 * enabled rules, and its scaling. The fixture builds the capsule before each test, and the tests
 * then alter it in place. Rays go through a new PhysicsWorld on the active scene, so they meet the
 * capsule as it stands at that moment.
 */
#include <gtest/gtest.h>

#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Platform::Testing {
namespace {

class CapsuleColliderTest : public RuntimeFixture {
 protected:
  // The capsule stands on its object's origin: it spans y 0 to 2 around the axis x = 0, z = 10, so
  // its near side is at z = 9.5.
  CapsuleColliderTest() {
    Start();
    SceneObject& object = Get<SceneManager>().CreateObject("Actor");
    object.SetPosition({0, 0, 10});
    capsule = &object.AddComponent<CapsuleCollider>();
    capsule->SetTrigger(true);
    capsule->SetHeight(2);
    capsule->SetRadius(0.5f);
    capsule->SetCenter({0, 1, 0});
  }
  // Collide is the default here because the capsule is a trigger.
  std::optional<RaycastHit> Ray(Vec3 from, Vec3 direction, Triggers triggers = Triggers::Collide) {
    return PhysicsWorld(Get<SceneManager>().ActiveScene())
        .Raycast(Platform::Ray(from, direction), 100, LayerMask::All(), triggers);
  }
  CapsuleCollider* capsule = nullptr;
};

TEST_F(CapsuleColliderTest, ARayMeetsTheSideAndTheRoundedTop) {
  const auto side = Ray({0, 1, 0}, Vec3::Forward());
  ASSERT_TRUE(side);
  EXPECT_EQ(side->collider, capsule);
  EXPECT_NEAR(side->distance, 9.5, 1e-4);
  EXPECT_NEAR(side->normal.z, -1, 1e-4);
  const auto top = Ray({0, 5, 10}, Vec3::Down());
  ASSERT_TRUE(top);
  EXPECT_NEAR(top->point.y, 2, 1e-4) << "the top sphere's pole";
  EXPECT_FALSE(Ray({0, 2.2f, 0}, Vec3::Forward())) << "above the capsule";
}

TEST_F(CapsuleColliderTest, ATriggerIsHitOnlyWhenAskedAndNeverWhileDisabled) {
  EXPECT_FALSE(Ray({0, 1, 0}, Vec3::Forward(), Triggers::Ignore));
  capsule->SetEnabled(false);
  EXPECT_FALSE(Ray({0, 1, 0}, Vec3::Forward()));
}

TEST_F(CapsuleColliderTest, BoundsAndShapeFollowTheObjectsScale) {
  capsule->Object().SetLocalScale({2, 1, 1});
  const Bounds bounds = capsule->WorldBounds();
  EXPECT_NEAR(bounds.center.y, 1, 1e-4);
  EXPECT_NEAR(bounds.extents.x, 1, 1e-4) << "radius times the larger flat scale";
  EXPECT_NEAR(bounds.extents.y, 1, 1e-4);
  const auto hit = Ray({0, 1, 0}, Vec3::Forward());
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 9, 1e-4);
  // The scaled width is 2 × 0.5 × 2 = 2, so the radius of 1 sets the half-height, not 0.2 / 2.
  capsule->SetHeight(0.2f);  // shorter than its width: a sphere
  EXPECT_NEAR(capsule->WorldBounds().extents.y, 1, 1e-4);
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
