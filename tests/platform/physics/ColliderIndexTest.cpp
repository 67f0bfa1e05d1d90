// Casts and the controller read the scene's kept lists of colliders and terrains and the objects' kept world
// poses; these cases change the scene after a first query has filled them, and expect what a fresh walk gives.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Terrain.h"
#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Platform::Testing {
namespace {

// Both probes start at the origin and look along +z, so boxes on the z axis are ranked by their z
// alone.
class ColliderIndexTest : public RuntimeFixture {
 protected:
  ColliderIndexTest() {
    Start();
    Frames(1);
  }

  SceneManager& Scenes() { return Get<SceneManager>(); }
  // The position is set after parenting and is a world position: a box at z 5 under a holder at z
  // 3 gets the local z 2.
  BoxCollider& Box(const char* name, Vec3 position, SceneObject* parent = nullptr) {
    SceneObject& object = Scenes().ActiveScene().CreateObject(name, parent);
    object.SetPosition(position);
    return object.AddComponent<BoxCollider>();
  }
  Collider* HitAlongZ() {
    const auto hit = PhysicsWorld(Scenes().ActiveScene()).Raycast(Ray({0, 0, 0}, Vec3::Forward()), 100);
    return hit ? hit->collider : nullptr;
  }
  // Follows the same line as the ray of HitAlongZ, so both kinds of cast must name the same box.
  Collider* SweptAlongZ() {
    const auto hit = PhysicsWorld(Scenes().ActiveScene()).SphereCast({0, 0, 0}, 0.2f, Vec3::Forward(), 100);
    return hit ? hit->collider : nullptr;
  }
};

TEST_F(ColliderIndexTest, CastsSeeEveryChangeMadeAfterAnEarlierCast) {
  struct Case {
    const char* name;
    // Given the nearer box (at z 5, a child of "holder" at z 3) and the scene; returns the box a cast must hit next.
    std::function<Collider*(BoxCollider& near, BoxCollider& far, SceneObject& holder)> change;
    // Frames to run between the change and the casts. With 0 the very next cast must already see
    // the change; only the two Destroy cases run one first.
    int frames;
  };
  const Case cases[] = {
      {"collider disabled", [](BoxCollider& n, BoxCollider& f, SceneObject&) { n.SetEnabled(false); return &f; }, 0},
      {"disabled, then enabled again",
       [](BoxCollider& n, BoxCollider&, SceneObject&) {
         // Ends in the state it began with: the box must come back as the nearest hit, not stay
         // dropped.
         n.SetEnabled(false);
         n.SetEnabled(true);
         return &n;
       },
       0},
      {"its object deactivated",
       [](BoxCollider& n, BoxCollider& f, SceneObject&) { n.Object().SetActive(false); return &f; }, 0},
      {"its parent deactivated", [](BoxCollider&, BoxCollider& f, SceneObject& h) { h.SetActive(false); return &f; },
       0},
      {"its object destroyed",
       [](BoxCollider& n, BoxCollider& f, SceneObject&) { n.Object().Destroy(); return &f; }, 1},
      {"its parent destroyed", [](BoxCollider&, BoxCollider& f, SceneObject& h) { h.Destroy(); return &f; }, 1},
      {"its parent moved aside",
       [](BoxCollider&, BoxCollider& f, SceneObject& h) { h.SetPosition({10, 0, 0}); return &f; }, 0},
      {"its parent turned, carrying the box off the ray",
       [](BoxCollider&, BoxCollider& f, SceneObject& h) {
         // The box's local offset (0, 0, 2) turns to point along world x, which takes it from (0,
         // 0, 5) to (2, 0, 3).
         h.SetRotation(Quat::AngleAxis(90, Vec3::Up()));
         return &f;
       },
       0},
      {"moved under an inactive object",
       [this](BoxCollider& n, BoxCollider& f, SceneObject&) {
         // The box's own object stays active; only its new parent is off, so the cast has to
         // respect the state of ancestors.
         SceneObject& off = Scenes().CreateObject("off");
         off.SetActive(false);
         n.Object().SetParent(&off);
         return &f;
       },
       0},
      {"its root kept across loads",
       [](BoxCollider&, BoxCollider& f, SceneObject& h) { h.KeepAcrossLoads(); return &f; }, 0},
      {"a nearer box added in the same frame",
       [this](BoxCollider&, BoxCollider&, SceneObject&) -> Collider* { return &Box("nearest", {0, 0, 2}); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& holder = Scenes().CreateObject("holder");
    holder.SetPosition({0, 0, 3});
    BoxCollider& near = Box("near", {0, 0, 5}, &holder);
    BoxCollider& far = Box("far", {0, 0, 10});
    // Proves that the near box hides the far one before the change. Without these casts, the
    // change would come before any query and the case would show nothing about stale data.
    ASSERT_EQ(HitAlongZ(), &near);
    ASSERT_EQ(SweptAlongZ(), &near);
    Collider* expected = c.change(near, far, holder);
    Frames(c.frames);
    EXPECT_EQ(HitAlongZ(), expected);
    EXPECT_EQ(SweptAlongZ(), expected);
    // Clear the scene for the next case, kept objects included.
    for (Scene* scene : {&Scenes().ActiveScene(), &Scenes().KeptObjects()}) {
      // The roots are copied first, so that the loop doesn't depend on the scene's own list while
      // objects are being destroyed.
      for (SceneObject* root : std::vector<SceneObject*>(scene->Roots().begin(), scene->Roots().end())) {
        root->Destroy();
      }
    }
    Frames(1);
    // Stops the test here if a box is left over, as it could decide the next case's hit.
    ASSERT_EQ(HitAlongZ(), nullptr);
  }
}

TEST_F(ColliderIndexTest, AKeptBoxIsCastAgainstInTheKeptScene) {
  BoxCollider& box = Box("kept", {0, 0, 5});
  ASSERT_EQ(HitAlongZ(), &box);
  // Moves the box's object out of the active scene. A PhysicsWorld covers just the scene it was
  // built on, so the same ray now misses there and hits in the kept scene.
  box.Object().KeepAcrossLoads();
  EXPECT_EQ(HitAlongZ(), nullptr);
  const auto hit = PhysicsWorld(Scenes().KeptObjects()).Raycast(Ray({0, 0, 0}, Vec3::Forward()), 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &box);
}

// Rays are ruled out by the box's bounding sphere first; one through a point just inside a corner must still hit,
// near and far, on turned and stretched boxes.
TEST_F(ColliderIndexTest, ARayThroughACornerOfAFarTurnedBoxStillHitsIt) {
  BoxCollider& box = Box("box", {0, 0, 0});
  // Uneven size, an offset centre, two rotations and uneven scale together make the bounding
  // sphere depend on the whole transform.
  box.SetSize({1, 2, 0.5f});
  box.SetCenter({0.25f, 0, 0});
  box.Object().SetRotation(Quat::AngleAxis(30, Vec3::Up()) * Quat::AngleAxis(20, Vec3::Right()));
  box.Object().SetLocalScale({2, 1, 3});
  // Float steps near 400 are about 0.00003, 128 times those near 3, so the long casts also test
  // the early rejection under coarser rounding.
  for (const float distance : {3.0f, 50.0f, 400.0f}) {
    for (int corner = 0; corner < 8; ++corner) {
      SCOPED_TRACE(testing::Message() << "distance " << distance << ", corner " << corner);
      // Bits 0, 1 and 2 of the corner number choose the signs of x, y and z: corner 5 gives (1,
      // −1, 1).
      const Vec3 sign{(corner & 1) != 0 ? 1.0f : -1.0f, (corner & 2) != 0 ? 1.0f : -1.0f,
                      (corner & 4) != 0 ? 1.0f : -1.0f};
      // Half the size would be the corner itself; 0.45 stays a tenth short of it. For corner 7 the
      // local point is (0.25, 0, 0) + (0.45, 0.9, 0.225) = (0.7, 0.9, 0.225), which is then
      // carried into the world.
      const Vec3 inside = box.Object().TransformPoint(box.Center() + Vec3::Scale(box.Size() * 0.45f, sign));
      const Vec3 from = inside + Vec3{0.3f, 1, -0.6f}.Normalized() * distance;
      // The aimed-at point lies halfway along the cast, so reach can't be the cause of a miss.
      const auto hit = PhysicsWorld(Scenes().ActiveScene()).Raycast(Ray(from, inside - from), 2 * distance);
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->collider, &box);
    }
  }
}

// Two boxes at the same distance: the first in the scene's walk order wins, and re-parenting changes that order.
TEST_F(ColliderIndexTest, TiesGoToTheFirstBoxInWalkOrderAlsoAfterReParenting) {
  SceneObject& first = Scenes().CreateObject("first");
  SceneObject& second = Scenes().CreateObject("second");
  // Both boxes sit at the same world point, so distance can't decide between them.
  BoxCollider& a = Box("a", {0, 0, 5}, &first);
  BoxCollider& b = Box("b", {0, 0, 5}, &second);
  EXPECT_EQ(HitAlongZ(), &a);
  EXPECT_EQ(SweptAlongZ(), &a);
  a.Object().SetParent(&second);  // now after b, under the second root
  EXPECT_EQ(HitAlongZ(), &b);
  EXPECT_EQ(SweptAlongZ(), &b);
  b.Object().SetParent(nullptr);  // a root of its own, after both
  EXPECT_EQ(HitAlongZ(), &a);
  EXPECT_EQ(SweptAlongZ(), &a);
}

TEST_F(ColliderIndexTest, TheControllerStandsOnTheTerrainsAsTheyAreNow) {
  // A level field of 2 × 2 samples, 10 by 10 units wide. Samples are fractions of the vertical
  // size 10, so a height of 3 is stored as 0.3.
  const auto flat = [](SceneObject& object, float height) -> Terrain& {
    return object.AddComponent<Terrain>(2, Vec3{10, 10, 10}, std::vector<float>(4, height / 10));
  };
  SceneObject& walker = Scenes().CreateObject("walker");
  auto& controller = walker.AddComponent<CharacterController>();
  SceneObject& low = Scenes().CreateObject("low");
  flat(low, 1);
  // Drops the walker from y 10 over the middle of a field placed at the origin. The move of −20
  // would reach y −10, well below every ground used here, and −1000 stands for no ground, as no
  // terrain height here comes near it.
  const auto groundAfterFall = [&] {
    walker.SetPosition({5, 10, 5});
    controller.Move({0, -20, 0});
    return controller.IsGrounded() ? walker.Position().y : -1000.0f;
  };
  EXPECT_FLOAT_EQ(groundAfterFall(), 1);

  SceneObject& high = Scenes().CreateObject("high");
  Terrain& raised = flat(high, 3);
  // The fields overlap, and the higher one stops the fall first.
  EXPECT_FLOAT_EQ(groundAfterFall(), 3);  // added after the first move
  raised.SetEnabled(false);
  EXPECT_FLOAT_EQ(groundAfterFall(), 1);
  raised.SetEnabled(true);
  // The object's height adds to the field's: 2 + 3 = 5.
  high.SetPosition({0, 2, 0});
  EXPECT_FLOAT_EQ(groundAfterFall(), 5);  // moved up
  // The field now spans x 20 to 30, while the walker falls at x 5.
  high.SetPosition({20, 0, 0});
  EXPECT_FLOAT_EQ(groundAfterFall(), 1);  // moved away
  // Back under the walker first, so that only the inactive object can explain the lower ground.
  high.SetPosition({0, 0, 0});
  high.SetActive(false);
  EXPECT_FLOAT_EQ(groundAfterFall(), 1);
  // Active again before it is destroyed, so that the next result depends on the destruction and
  // not on the earlier switch.
  high.SetActive(true);
  high.Destroy();
  Frames(1);
  EXPECT_FLOAT_EQ(groundAfterFall(), 1);
  low.KeepAcrossLoads();
  EXPECT_FLOAT_EQ(groundAfterFall(), -1000);  // the walker's scene has no terrain left
}

// Kept world poses follow every change of a parent: a chain changed after it was read matches one built fresh.
TEST_F(ColliderIndexTest, WorldPosesFollowChangesOfTheirParents) {
  struct Chain {
    SceneObject* root;
    SceneObject* middle;
    SceneObject* leaf;
  };
  // Offsets on all three levels and a turn in the middle make the leaf depend on both ancestors.
  // Unchanged, the leaf stands at (1, 3, 7) + (1.73, 0, −1) = (2.73, 3, 6).
  const auto build = [this](const char* name) {
    SceneObject& root = Scenes().CreateObject(name);
    SceneObject& middle = Scenes().ActiveScene().CreateObject("middle", &root);
    SceneObject& leaf = Scenes().ActiveScene().CreateObject("leaf", &middle);
    root.SetLocalPosition({1, 2, 3});
    middle.SetLocalPosition({0, 1, 4});
    middle.SetLocalRotation(Quat::AngleAxis(30, Vec3::Up()));
    leaf.SetLocalPosition({2, 0, 0});
    leaf.SetLocalScale({2, 2, 2});
    return Chain{&root, &middle, &leaf};
  };
  struct Case {
    const char* name;
    std::function<void(const Chain&)> change;
  };
  const Case cases[] = {
      {"root moved", [](const Chain& c) { c.root->SetLocalPosition({-4, 0, 1}); }},
      {"root turned", [](const Chain& c) { c.root->SetRotation(Quat::AngleAxis(45, Vec3::Right())); }},
      {"middle scaled", [](const Chain& c) { c.middle->SetLocalScale({2, 3, 0.5f}); }},
      {"middle placed in the world", [](const Chain& c) { c.middle->SetPosition({7, 7, 7}); }},
      {"middle made a root, its local pose kept",
       [](const Chain& c) { c.middle->SetParent(nullptr, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chain read = build("read");
    // This read comes before the change on purpose: it gives the chain a world pose that the
    // change must make outdated.
    const Vec3 before = read.leaf->Position();
    c.change(read);
    // The second chain gets the same change, but the test doesn't read its pose until afterwards.
    const Chain fresh = build("fresh");
    c.change(fresh);
    const WorldPose a = read.leaf->Pose();
    const WorldPose b = fresh.leaf->Pose();
    // Compared exactly, without a tolerance: equal local poses must lead to equal world poses.
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.rotation.x, b.rotation.x);
    EXPECT_EQ(a.rotation.w, b.rotation.w);
    EXPECT_EQ(a.scale, b.scale);
    // Guards the comparison: a change that left the leaf in place would pass even with an outdated
    // pose.
    EXPECT_NE(read.leaf->Position(), before);
    // Takes in both chains, and also the middles that the last case turns into roots.
    for (SceneObject* root : std::vector<SceneObject*>(Scenes().ActiveScene().Roots().begin(),
                                                        Scenes().ActiveScene().Roots().end())) {
      root->Destroy();
    }
    Frames(1);
  }
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
