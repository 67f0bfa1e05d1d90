/*
 * Exercises the mining impact and fishing surface schedulers directly, without going through the
 * actor registry. Both set their due times against unscaled time, so the tests step frames of 1/64
 * s to move that clock and then call Tick to act on what has come due. Catalog edits go into the
 * fixture's JSON first and reach the schedulers once AdoptCore swaps in a pack written from it.
 */
#include "online/actors/ActorsFixture.h"
#include "platform/scene/FrameTime.h"

#include <cmath>

namespace Kelvox::Network::Testing {
namespace {

class EffectSchedulersTest : public ActorsFixture {
 protected:
  EffectSchedulersTest() { Build(); }
  double Unscaled() { return Get<Platform::FrameTime>().UnscaledTime(); }
};

TEST_F(EffectSchedulersTest, MiningWithoutACatalogStillTimesTheActionAndShowsNoImpact) {
  miningCatalog = json::array();  // not the object the catalog must be
  AdoptCore([&](Platform::PackWriter& w) { WriteContent(w); }, "no-mining.pack");
  MiningMotion motion;
  const Platform::SceneObject& actor = Scenes().CreateObject("Miner");
  motion.Start(1);
  EXPECT_NEAR(motion.Next() - Unscaled(), MiningMotion::DefaultFirstImpact, 1e-9);
  EXPECT_NEAR(motion.Remaining(), 2, 1e-9);
  // 64 frames of 1/64 s make one second, so of the 2 s remaining 1 s is left.
  Frames(64, Frame);
  motion.Tick(actor);
  EXPECT_EQ(motion.Impact(), nullptr);
  EXPECT_NEAR(motion.Remaining(), 1, 1e-9);
  motion.Dispose();
  EXPECT_EQ(motion.Remaining(), 0);
}

TEST_F(EffectSchedulersTest, ImpactsComeAtTheirTimesAtTheActorsLocalPointEachReplacingTheLast) {
  Platform::SceneObject& actor = Scenes().CreateObject("Miner");
  actor.SetPosition({10, 0, 10});
  actor.SetRotation(Platform::Quat::AngleAxis(90, Vec3::Up()));
  MiningMotion motion;
  motion.Start(2);
  Frames(16, Frame);  // 0.25 s: the first impact
  motion.Tick(actor);
  Platform::Ref<Platform::SceneObject> first(motion.Impact());
  ASSERT_TRUE(first);
  EXPECT_NEAR(Vec3::Distance(first->Position(), {10.5f, 1, 10}), 0, 1e-4) << "local (0, 1, 0.5) turned east";
  EXPECT_NEAR(Platform::Quat::Angle(first->Rotation(), actor.Rotation()), 0, 1e-3);
  motion.Tick(actor);
  EXPECT_EQ(motion.Impact(), first.Get()) << "the next one is 0.5 s later";
  // Another 32 frames cover the 0.5 s interval, reaching 0.75 s after the start.
  Frames(32, Frame);
  motion.Tick(actor);
  EXPECT_NE(motion.Impact(), first.Get());
  // The replaced impact is not gone until a frame has passed, so the reference is checked after
  // one more.
  Frames(1, Frame);
  EXPECT_FALSE(first) << "the last impact is destroyed";
}

TEST_F(EffectSchedulersTest, AContentChangeReadsTheSurfaceCatalogAgain) {
  FishingSurfaceEffects surface;
  // The catalog has no record for this phase yet, so nothing is pending, but the point is still
  // kept.
  surface.Play("Fail", Vec3{1, 2, 3});
  EXPECT_EQ(surface.Pending(), nullptr);
  EXPECT_NEAR(Vec3::Distance(surface.Point(), {1, 2, 3}), 0, 1e-6);
  fishingCatalog["events"].push_back({{"phase", "Fail"}, {"effect", "fail"}, {"time", 1}, {"duration", 0}});
  fishingCatalog["events"].push_back({{"phase", "Fail"}, {"effect", "second"}, {"time", 0}, {"duration", 0}});
  AdoptCore([&](Platform::PackWriter& w) { WriteContent(w); }, "with-fail.pack");
  surface.Play("Fail", std::nullopt);
  ASSERT_NE(surface.Pending(), nullptr);
  EXPECT_EQ(surface.Pending()->effect, "fail") << "a phase occurs once: the first record stands";
  EXPECT_NEAR(surface.EventAt() - Unscaled(), 1, 1e-9);
  EXPECT_TRUE(std::isinf(surface.LoopAt())) << "\"Fail\" does not loop";
  // The content changes again before the effect is due: the pending record is gone with its catalog.
  AdoptCore([&](Platform::PackWriter& w) { WriteContent(w); }, "again.pack");
  // 70 frames are about 1.09 s, past the 1 s delay, so an effect still pending would have shown by
  // now.
  Frames(70, Frame);
  surface.Tick();
  EXPECT_EQ(surface.Surface(), nullptr);
}

}  // namespace
}  // namespace Kelvox::Network::Testing
