/*
 * Checks when a strike counts on the practice dummy and how the dummy shows its hits. The fixture
 * places the dummy in front of the player and gives the strike rig four sample points at growing
 * reach. Strike starts a fresh attack and fires one of them; the rig then decides on a contact and
 * the target counts it. The colour test skips the rig and registers hits on the target directly.
 */
#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "world/PracticeTarget.h"
#include "world/StrikeFixture.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::Vec3;

// A dummy whose unit hitbox is centred 1.2 in front of the player (who faces +x) at chest height.
class PracticeTargetTest : public StrikeFixture {
 protected:
  void SetUp() override {
    AdoptRig();
    MakeStrike();
    Platform::SceneObject& dummy = Scenes().CreateObject("Dummy");
    dummy.SetPosition({11.7f + 0.5f, 1, 5});
    body_ = &dummy.AddComponent<Platform::MeshRenderer>();
    Platform::SceneObject& box = Scenes().ActiveScene().CreateObject("Hitbox", &dummy);
    hitbox_ = &box.AddComponent<Platform::BoxCollider>();
    target_ = &dummy.AddComponent<PracticeTarget>();
    target_->Configure(body_, hitbox_);
    // Sample points are relative to the player, with z pointing forward. The player stands at x =
    // 10 facing +x, so z = 1.5 lands at x = 11.5, which is 0.2 short of the hitbox.
    strike_->Configure(player_, target_, {{0, 1, 0.5f}, {0, 1, 1.5f}, {0, 1, 1.6f}, {0, 1, 2}});
    Frames(1);
  }
  Platform::Color Colour() const { return *body_->PropertyBlock().GetColor(PracticeTarget::ColourProperty); }
  // One basic attack whose sample `index` strikes.
  void Strike(int index) {
    // Ends the previous attack first, so TryAttack can start a new one that may make its own
    // contact.
    strike_->CancelStrike();
    ASSERT_TRUE(strike_->TryAttack(nullptr));
    strike_->StrikeSample(index);
  }

  Platform::MeshRenderer* body_ = nullptr;
  Platform::BoxCollider* hitbox_ = nullptr;
  PracticeTarget* target_ = nullptr;
};

TEST_F(PracticeTargetTest, OnlyASampleNearTheHitboxWithAClearLineCounts) {
  // The hitbox's near face lies at x = 11.7; the samples reach x = 10.5, 11.5, 11.6 and 12.
  Strike(0);
  EXPECT_EQ(target_->Hits(), 0) << "too far";
  Strike(1);
  EXPECT_EQ(target_->Hits(), 1) << "0.2 away";
  EXPECT_TRUE(strike_->DidHit());
  strike_->StrikeSample(2);
  EXPECT_EQ(target_->Hits(), 1) << "one contact per attack";
  Strike(3);
  EXPECT_EQ(target_->Hits(), 2) << "inside the hitbox: the line ends on the dummy itself";
  target_->ResetHits();
  Strike(1);
  ASSERT_EQ(target_->Hits(), 1);

  Platform::SceneObject& wall = Scenes().CreateObject("Wall");
  // The wall spans x = 10.95 to 11.05, between the player and the sample at 11.6. That sample is
  // only 0.1 from the hitbox, so distance cannot be the reason for a miss.
  wall.SetPosition({11, 1.5f, 5});
  auto& blocker = wall.AddComponent<Platform::BoxCollider>();
  blocker.SetSize({0.1f, 2, 2});
  Strike(2);
  EXPECT_EQ(target_->Hits(), 1) << "a wall in the line";
  struct Case {
    const char* name;
    int layer;
    bool trigger;
  };
  // The second case puts the wall back on layer 0, so each case differs from the blocking wall in
  // one property only.
  for (const Case c : {Case{"a wall on layer 2", 2, false}, Case{"a trigger", 0, true}}) {
    SCOPED_TRACE(c.name);
    wall.SetLayer(c.layer);
    blocker.SetTrigger(c.trigger);
    const int before = target_->Hits();
    Strike(2);
    EXPECT_EQ(target_->Hits(), before + 1);
    target_->ResetHits();
  }
}

TEST_F(PracticeTargetTest, ItCountsThreeHitsFlashingEachAndShowsTheDoneColourAfterTheThird) {
  EXPECT_EQ(Colour(), PracticeTarget::Straw);
  // The fourth hit goes past MaxHits: the count stays at 3 and the done colour remains.
  for (int hit = 1; hit <= 4; ++hit) {
    SCOPED_TRACE(hit);
    target_->RegisterHit();
    EXPECT_EQ(target_->Hits(), std::min(hit, PracticeTarget::MaxHits));
    Frames(1, 0.2);
    if (hit <= PracticeTarget::MaxHits) {
      EXPECT_EQ(Colour(), PracticeTarget::Flash);
    }
    // 0.2 seconds after a hit the flash still shows; at 0.24 it must be over.
    Frames(1, 0.04);
    EXPECT_EQ(Colour(), hit >= PracticeTarget::MaxHits ? PracticeTarget::Done : PracticeTarget::Straw);
  }
  // The reset is made on the strike, which must pass it on to its target.
  strike_->ResetStrike();
  EXPECT_EQ(target_->Hits(), 0);
  EXPECT_EQ(Colour(), PracticeTarget::Straw);
  EXPECT_FALSE(target_->Flashing());
}

}  // namespace
}  // namespace Kelvox::World::Testing
