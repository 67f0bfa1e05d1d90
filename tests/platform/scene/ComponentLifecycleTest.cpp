/*
 * Checks the order and timing of component callbacks, of destruction, and of changes to the object
 * tree. Probe components write their name and the callback, such as "a.Start", into the fixture's
 * shared journal, and the tests then look at its order or count entries. Awake and OnEnable belong
 * to adding or activating, while Start and Update come with the frames, so it matters whether a
 * check stands before or after Frames().
 */
#include <gtest/gtest.h>

#include "platform/core/Error.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Probe.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

class ComponentLifecycleTest : public RuntimeFixture {
 protected:
  ComponentLifecycleTest() { Start(); }
  SceneObject& Object(const char* name) { return Get<SceneManager>().CreateObject(name); }
  size_t Count(const std::string& entry) const {
    return static_cast<size_t>(std::count(journal_.begin(), journal_.end(), entry));
  }
};

TEST_F(ComponentLifecycleTest, AComponentAddedDuringUpdateStartsNextFrame) {
  SceneObject& object = Object("A");
  auto& a = object.AddComponent<Probe>(journal_, "a");
  a.onUpdate = [&](Probe&) {
    // The check for a single probe keeps the callback from adding another one in the second frame,
    // which would spoil the counts.
    if (object.GetComponents<Probe>().size() == 1) object.AddComponent<Probe>(journal_, "late");
  };
  Frames(1);
  EXPECT_EQ(Count("late.Awake"), 1u);
  EXPECT_EQ(Count("late.OnEnable"), 1u);
  EXPECT_EQ(Count("late.Start"), 0u);
  EXPECT_EQ(Count("late.Update"), 0u);
  Frames(1);
  EXPECT_EQ(Count("late.Start"), 1u);
  EXPECT_EQ(Count("late.Update"), 1u);
}

TEST_F(ComponentLifecycleTest, AnInactiveObjectWakesItsComponentsWhenActivated) {
  SceneObject& object = Object("A");
  object.SetActive(false);
  object.AddComponent<Probe>(journal_, "a");
  Frames(1);
  EXPECT_TRUE(journal_.empty());
  object.SetActive(true);
  // Both callbacks run inside SetActive itself, before another frame. Start still waits for the
  // next frame.
  EXPECT_EQ(journal_, (Journal{"a.Awake", "a.OnEnable"}));
  Frames(1);
  EXPECT_EQ(Count("a.Start"), 1u);
}

TEST_F(ComponentLifecycleTest, DisablingSkipsUpdatesAndEnablingResumesThem) {
  auto& a = Object("A").AddComponent<Probe>(journal_, "a");
  // Adding the probe to an active object has already enabled it once, so enabling it again below
  // makes two OnEnable entries. Start was held back by the disabling and runs just once.
  a.SetEnabled(false);
  Frames(1);
  EXPECT_EQ(Count("a.Start"), 0u);
  EXPECT_EQ(Count("a.OnDisable"), 1u);
  a.SetEnabled(true);
  Frames(1);
  EXPECT_EQ(Count("a.OnEnable"), 2u);
  EXPECT_EQ(Count("a.Start"), 1u);
  EXPECT_EQ(Count("a.Update"), 1u);
}

TEST_F(ComponentLifecycleTest, RefReadsNullFromTheEndOfTheFrameOfDestroy) {
  SceneObject& object = Object("A");
  auto& probe = object.AddComponent<Probe>(journal_, "a");
  const Ref<SceneObject> objectRef(object);
  const Ref<Probe> probeRef(probe);
  // A reference to a derived component converts to one of its base type and must go null along
  // with it.
  const Ref<Component> baseRef(probeRef);
  bool validInLateUpdate = false;
  probe.onUpdate = [&](Probe& self) { self.Object().Destroy(); };
  // Update has already called Destroy() in this frame, yet the object stays valid through
  // LateUpdate and disappears when the frame ends.
  probe.onLateUpdate = [&](Probe&) { validInLateUpdate = static_cast<bool>(objectRef); };
  Frames(1);
  EXPECT_TRUE(validInLateUpdate);
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(probeRef);
  EXPECT_EQ(baseRef.Get(), nullptr);
}

TEST_F(ComponentLifecycleTest, DelayedDestroyWaitsForGameTime) {
  SceneObject& object = Object("A");
  const Ref<SceneObject> ref(object);
  object.Destroy(0.5);
  // Two frames bring the game time to 0.4 of the 0.5 seconds. The three at time scale 0 add
  // nothing, although 0.6 seconds of frames pass, and the last 0.1 reaches the deadline.
  Frames(2, 0.2);
  EXPECT_TRUE(ref);
  Get<FrameTime>().SetTimeScale(0);
  Frames(3, 0.2);
  EXPECT_TRUE(ref);
  Get<FrameTime>().SetTimeScale(1);
  Frames(1, 0.1);
  EXPECT_FALSE(ref);
}

TEST_F(ComponentLifecycleTest, KeepAcrossLoadsOnAChildWarnsAndDoesNothing) {
  SceneObject& parent = Object("P");
  SceneObject& child = Get<SceneManager>().ActiveScene().CreateObject("C", &parent);
  child.KeepAcrossLoads();
  EXPECT_FALSE(child.KeptAcrossLoads());
  EXPECT_TRUE(log_.Contains("KeepAcrossLoads ignored for C"));
  // The flag belongs on a root object, and the child then reports it through its parent.
  parent.KeepAcrossLoads();
  EXPECT_TRUE(child.KeptAcrossLoads());
}

TEST_F(ComponentLifecycleTest, ReparentingKeepsTheWorldPoseAndRefusesCycles) {
  SceneObject& parent = Object("P");
  parent.SetPosition({10, 0, 0});
  parent.SetRotation(Quat::Euler(0, 90, 0));
  parent.SetLocalScale({2, 2, 2});
  SceneObject& object = Object("O");
  object.SetPosition({10, 0, 4});
  object.SetParent(&parent);
  EXPECT_NEAR(object.Position().z, 4, 1e-4);
  // The offset of 4 along world z lies along the parent's negative x after the quarter turn, and
  // the scale of 2 halves it to -2.
  EXPECT_NEAR(object.LocalPosition().x, -2, 1e-4);
  EXPECT_EQ(parent.Children().size(), 1u);
  EXPECT_EQ(Get<SceneManager>().ActiveScene().Roots().size(), 1u);
  // With false the local position is kept instead of the world one, so the local x of -2 becomes
  // the world x.
  object.SetParent(nullptr, false);
  EXPECT_NEAR(object.Position().x, -2, 1e-4);
  object.SetParent(&parent);
  // The object is already a child of the parent, so this would close a loop. Being one's own
  // parent is the shortest such loop.
  EXPECT_THROW(parent.SetParent(&object), Error);
  EXPECT_THROW(parent.SetParent(&parent), Error);
  // The second argument makes the search ignore case. Without it "o" does not match "O", and the
  // result is null.
  EXPECT_EQ(parent.FindDescendant("o", true), &object);
  EXPECT_EQ(parent.FindDescendant("o"), nullptr);
}

TEST_F(ComponentLifecycleTest, DeactivatingAParentDisablesTheSubtree) {
  SceneObject& parent = Object("P");
  SceneObject& child = Get<SceneManager>().ActiveScene().CreateObject("C", &parent);
  auto& probe = child.AddComponent<Probe>(journal_, "c");
  parent.SetActive(false);
  EXPECT_FALSE(probe.IsActiveAndEnabled());
  // The child's own flag is untouched by the parent; being active depends on both, so reactivating
  // the parent is enough to bring the probe back.
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_EQ(Count("c.OnDisable"), 1u);
  // The search passes over components that are not active in the scene, even though the probe
  // still exists.
  EXPECT_EQ(Get<SceneManager>().FindFirst<Probe>(), nullptr);
  parent.SetActive(true);
  EXPECT_EQ(Get<SceneManager>().FindFirst<Probe>(), &probe);
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
