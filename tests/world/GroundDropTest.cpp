/*
 * Checks how an item look falls to the ground, lands with a sound and can then be picked out by a
 * ray. A test builds a look of chosen half-sizes, hands it to a drop through Initialize, and then
 * either samples the fall directly with Pose or lets Frames advance it. Initialize comes after the
 * look is complete, since the resting rotation, centre and collider are derived from the look's
 * bounds. The random source is seeded, so the spin is repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "world/EffectsFixture.h"
#include "world/OriginalGroundDrop.h"
#include "world/OriginalMapAudio.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::Quat;
using Platform::Vec3;

constexpr const char* kDropClip = "sound/item drop";

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The pack holds an empty audio data record beside the clip, so a map audio component can start
// here although no sound keys are defined.
class GroundDropTest : public EffectsFixture {
 protected:
  GroundDropTest() {
    AdoptCore([](Platform::PackWriter& w) {
      AddData(w, std::string(OriginalAudioData::ResourceName), OriginalAudioData::TypeName, json::object());
      AddClip(w, kDropClip, 0.5);
    });
  }

  // An item look whose renderer covers a box of the given half-sizes around the look's origin.
  Platform::SceneObject& Look(Vec3 half) {
    Platform::SceneObject& look = Scenes().CreateObject("Item look");
    Platform::MeshRenderer& renderer = Drawn(look, "model");
    // Two opposite corners and no triangles are enough, because the drop only needs bounds:
    // half-sizes {0.5, 0.05, 0.3} give a box of {1, 0.1, 0.6}.
    renderer.Object().GetComponent<Platform::MeshFilter>()->SetSharedMesh(
        Made<Platform::Mesh>(std::vector<Vec3>{-half, half}, std::vector<uint32_t>{}));
    return look;
  }
  OriginalGroundDrop& Drop(Platform::SceneObject& look, Vec3 normal = Vec3::Up(), uint64_t seed = 3) {
    Platform::SceneObject& object = Scenes().CreateObject("Ground drop");
    // The ray origin and the resting point expected in the tests below depend on this position.
    object.SetPosition({2, 0, 3});
    auto& drop = object.AddComponent<OriginalGroundDrop>();
    Platform::Random random(seed);
    drop.Initialize(look, normal, Network::PatchContent::Load<Platform::AudioClip>(kDropClip), random);
    return drop;
  }
};

TEST_F(GroundDropTest, TheFallRisesSpinsAndSettles) {
  Platform::SceneObject& look = Look({0.5f, 0.05f, 0.3f});
  OriginalGroundDrop& drop = Drop(look);
  ExpectNear(look.LocalPosition(), {0, 1, 0});
  // Quat::Angle gives the smallest angle between two rotations, at most 180, so a spin of 515.66
  // degrees shows up as 515.66 - 360 = 155.66.
  EXPECT_NEAR(Quat::Angle(look.LocalRotation(), drop.FinalRotation()), 515.66f - 360, 0.05);
  drop.Pose(1.0f / 3);
  ExpectNear(look.LocalPosition(), {0, 4.0f / 3, 0});
  drop.Pose(1);
  ExpectNear(look.LocalPosition(), {0, 0, 0});
  EXPECT_NEAR(Quat::Angle(look.LocalRotation(), drop.FinalRotation()), 0, 0.05);
}

TEST_F(GroundDropTest, ALookAwayFromItsOriginComesToRestOnTheDrop) {
  Platform::SceneObject& look = Look({0.2f, 0.2f, 0.2f});
  // The renderer must move before Drop runs, or Initialize would measure a look still centred on
  // its origin.
  look.GetComponentsInChildren<Platform::MeshRenderer>().front()->Object().SetLocalPosition({0, 0.5f, 0});
  OriginalGroundDrop& drop = Drop(look);
  ExpectNear(drop.Center(), {0, 0.5f, 0});
  drop.Pose(1);
  // The bounds centre is carried back onto the drop's position.
  ExpectNear(look.TransformPoint(Vec3{0, 0.5f, 0}), {2, 0, 3});
}

TEST_F(GroundDropTest, ItLandsAfterAThirdOfASecondAndPlaysItsClipOnceAtTheSoundVolume) {
  // Map audio switches itself off when there is no player, so one has to exist even though nothing
  // here reads it.
  Platform::SceneObject& player = AddPlayer();
  static_cast<void>(player);
  auto& audio = Scenes().CreateObject("Map audio").AddComponent<OriginalMapAudio>();
  Frames(1);
  ASSERT_EQ(OriginalMapAudio::Instance(), &audio);
  audio.SetSoundVolume(0.4f);

  OriginalGroundDrop& drop = Drop(Look({0.5f, 0.05f, 0.3f}));
  // Two frames make 0.2 s, short of the third of a second; the next two reach 0.4 s and pass it.
  Frames(2, 0.1);
  EXPECT_FALSE(drop.Landed());
  EXPECT_EQ(Plays(kDropClip), 0u);
  Frames(2, 0.1);
  EXPECT_TRUE(drop.Landed());
  EXPECT_FALSE(drop.Enabled());
  EXPECT_EQ(Plays(kDropClip), 1u);
  EXPECT_FLOAT_EQ(drop.Sound()->Volume(), 0.4f);
  EXPECT_FLOAT_EQ(drop.Sound()->SpatialBlend(), 1);
  EXPECT_EQ(drop.Sound()->Rolloff(), Platform::AudioRolloff::Linear);
  EXPECT_FLOAT_EQ(drop.Sound()->MaxDistance(), 18);
  // The drop is disabled by now, so another 0.5 s must not start the clip again.
  Frames(5, 0.1);
  EXPECT_EQ(Plays(kDropClip), 1u);
}

TEST_F(GroundDropTest, TheItemLiesOnItsThinnestSideAndItsColliderIsNeverThinnerThanTheMinimum) {
  struct Case {
    const char* name;
    Vec3 half;
    Vec3 normal;
    Vec3 thinnest;
  };
  const Vec3 slope = Vec3{1, 2, 0}.Normalized();
  const Case cases[] = {
      {"flat along y", {0.5f, 0.05f, 0.3f}, Vec3::Up(), Vec3::Up()},
      {"thin along x", {0.01f, 0.4f, 0.3f}, Vec3::Up(), Vec3::Right()},
      {"thin along z", {0.3f, 0.4f, 0.02f}, Vec3::Up(), Vec3::Forward()},
      {"flat on a slope", {0.5f, 0.05f, 0.3f}, slope, Vec3::Up()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OriginalGroundDrop& drop = Drop(Look(c.half), c.normal);
    // The comparison includes the sign: the thin axis has to point along the normal, not against
    // it.
    ExpectNear(drop.FinalRotation() * c.thinnest, c.normal);
    const Vec3 size = drop.Collider()->Size();
    EXPECT_TRUE(drop.Collider()->IsTrigger());
    // Only sides below 0.15 grow. Half-sizes {0.5, 0.05, 0.3} give {1, 0.15, 0.6}, the 0.1 side
    // being raised.
    EXPECT_NEAR(size.x, std::max(2 * c.half.x, 0.15f), 1e-5);
    EXPECT_NEAR(size.y, std::max(2 * c.half.y, 0.15f), 1e-5);
    EXPECT_NEAR(size.z, std::max(2 * c.half.z, 0.15f), 1e-5);
  }
  // On level ground a flat item only turns about the vertical, by the yaw the spin axis shows.
  OriginalGroundDrop& flat = Drop(Look({0.5f, 0.05f, 0.3f}), Vec3::Up(), 11);
  ExpectNear(flat.FinalRotation() * Vec3::Forward(), flat.Axis());
  // A second drop with the same seed, 11, must repeat the axis.
  const Vec3 again = Drop(Look({0.5f, 0.05f, 0.3f}), Vec3::Up(), 11).Axis();
  ExpectNear(again, flat.Axis());
}

TEST_F(GroundDropTest, ItsTriggerBoxIsHitOnlyByARayThatTakesTriggers) {
  OriginalGroundDrop& drop = Drop(Look({0.5f, 0.05f, 0.3f}));
  Frames(20, 0.1);
  ASSERT_TRUE(drop.Landed());
  const Platform::Ray down({2, 5, 3}, Vec3::Down());
  const auto world = Platform::PhysicsWorld::Active();
  EXPECT_FALSE(world.Raycast(down, 10, Platform::LayerMask::All(), Platform::Triggers::Ignore));
  const auto hit = world.Raycast(down, 10, Platform::LayerMask::All(), Platform::Triggers::Collide);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, drop.Collider());
  // The collider is 0.15 high after the minimum is applied and is centred on the drop at height 0,
  // so its top is at 0.075.
  EXPECT_NEAR(hit->point.y, 0.075, 1e-4);
}

}  // namespace
}  // namespace Kelvox::World::Testing
