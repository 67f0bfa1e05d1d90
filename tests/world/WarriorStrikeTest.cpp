/*
 * Drives the basic attack and the sword combo of WarriorStrike and checks timing, contacts and the
 * return to idle. TryAttack starts an action and takes a contact callback. Tests then move the
 * animator with At or Frames, or hand clip events to the component directly, and read the combo
 * step and the recorded contacts. A combo press is judged by the time inside the current swing, so
 * a test has to place the animator in the right state before it presses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/OriginalMotionAudio.h"
#include "world/StrikeFixture.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::Vec3;

constexpr const char* kSwing1 = "Base Layer.Sword Combo 1";

void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

class WarriorStrikeTest : public StrikeFixture {
 protected:
  void SetUp() override {
    AdoptRig();
    MakeStrike();
    Frames(1);
  }
  void EquipSword() { strike_->SetSword(SwordCombatData::Load(SwordCombatData::ResourceName)); }
  struct Contact {
    Vec3 from, to;
  };
  // Stores the points of every contact test and answers with a fixed result. True counts as a hit
  // and closes the swing to further contacts, while false is a miss and leaves it open.
  WarriorStrike::ContactTest Recording(bool result = true) {
    return [this, result](Vec3 from, Vec3 to) {
      contacts_.push_back({from, to});
      return result;
    };
  }
  std::vector<Contact> contacts_;
};

TEST_F(WarriorStrikeTest, AwakeGivesTheModelMotionAudioMarkedAsTheLocalPlayers) {
  const auto* audio = model_->GetComponent<OriginalMotionAudio>();
  ASSERT_NE(audio, nullptr);
  EXPECT_TRUE(audio->LocalPlayer());
  EXPECT_EQ(strike_->AnimatorOf(), animator_);

  Platform::SceneObject& other = Scenes().CreateObject("Other model");
  other.AddComponent<Platform::Animator>();
  // This model has its audio before the strike component is added. The component must take over
  // the existing one and mark it as the local player's, since a second one could play the motion
  // sounds twice.
  auto& own = other.AddComponent<OriginalMotionAudio>();
  other.AddComponent<WarriorStrike>();
  EXPECT_EQ(other.GetComponents<OriginalMotionAudio>().size(), 1U);
  EXPECT_TRUE(own.LocalPlayer());
}

TEST_F(WarriorStrikeTest, TheBasicAttackRunsThroughTheAttackTriggerAndEndsByItsClip) {
  ASSERT_TRUE(strike_->TryAttack(nullptr));
  EXPECT_TRUE(strike_->Attacking());
  EXPECT_FALSE(strike_->TryAttack(nullptr)) << "one action at a time";
  // TryAttack sets a trigger, so the animator needs a frame before it enters the attack state.
  Frames(1, 0.05);
  EXPECT_TRUE(Entering(WarriorStrike::BasicAttackState));
  // The attack still runs after 0.55 s in total and is over by 0.65 s, with no call from the test:
  // the clip's own event ends it.
  Frames(1, 0.5);
  EXPECT_TRUE(strike_->Attacking());
  Frames(1, 0.1);
  EXPECT_FALSE(strike_->Attacking()) << "FinishStrike at the clip's end";
  EXPECT_TRUE(strike_->TryAttack(nullptr));
}

TEST_F(WarriorStrikeTest, FinishStrikeAsAClipEventCountsOnlyForThePlainBasicAttack) {
  struct Case {
    const char* name;
    std::string_view state;
    bool sword;
    bool ends;
  };
  // A FinishStrike event counts when it comes from the basic attack state and no sword combo is
  // running. Each of the two failing rows breaks one of these conditions.
  const Case cases[] = {
      {"basic attack", WarriorStrike::BasicAttackState, false, true},
      {"another state", WarriorStrike::LocomotionState, false, false},
      {"during a combo", WarriorStrike::BasicAttackState, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    strike_->SetSword(c.sword ? SwordCombatData::Load(SwordCombatData::ResourceName) : nullptr);
    strike_->CancelStrike();
    ASSERT_TRUE(strike_->TryAttack(nullptr));
    const auto event = FromState(c.state, 0, "FinishStrike");
    strike_->FinishStrike(&event);
    EXPECT_EQ(!strike_->Attacking(), c.ends);
  }
  strike_->SetSword(nullptr);
  strike_->CancelStrike();
  // The emotion gets an event from the right state with no sword equipped, so the kind of action
  // is the sole reason left to ignore it.
  ASSERT_TRUE(strike_->TryEmotion("dance1"));
  const auto event = FromState(WarriorStrike::BasicAttackState, 0, "FinishStrike");
  strike_->FinishStrike(&event);
  EXPECT_TRUE(strike_->Attacking()) << "not during an emotion";
  strike_->FinishStrike();
  EXPECT_FALSE(strike_->Attacking()) << "called directly it always ends the action";
}

TEST_F(WarriorStrikeTest, ComboPressesCountOnlyInsideTheSwingsWindows) {
  struct Case {
    float t;
    int combo;
    bool queued;
  };
  // preInput 0.2, directInput 0.5, inputLimit 0.8.
  const Case cases[] = {{0.1f, 0, false}, {0.2f, 0, true}, {0.49f, 0, true}, {0.5f, 1, false},
                        {0.8f, 1, false}, {0.81f, 0, false}};
  EquipSword();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    strike_->CancelStrike();
    ASSERT_TRUE(strike_->TryAttack(nullptr));
    At(kSwing1, c.t);
    strike_->ContinueSwordCombo();
    EXPECT_EQ(strike_->Combo(), c.combo);
    EXPECT_EQ(strike_->ComboQueued(), c.queued);
  }
  // The queued press waits for the clip's link event (at 0.6 of swing 1).
  strike_->CancelStrike();
  ASSERT_TRUE(strike_->TryAttack(nullptr));
  At(kSwing1, 0.3f);
  strike_->ContinueSwordCombo();
  // From 0.3 this step reaches 0.55, just short of the link at 0.6, so the queued press has to
  // wait. The next 0.1 crosses the link and starts swing 2.
  Frames(1, 0.25);
  EXPECT_EQ(strike_->Combo(), 0);
  Frames(1, 0.1);
  EXPECT_EQ(strike_->Combo(), 1);
  EXPECT_TRUE(Entering("Base Layer.Sword Combo 2"));
}

TEST_F(WarriorStrikeTest, TheLastSwingNeverContinuesAndAStateThatIsNotTheSwingIgnoresThePress) {
  EquipSword();
  ASSERT_TRUE(strike_->TryAttack(nullptr));
  // Combo counts from 0 while state names count from 1, so Combo 0 plays "Sword Combo 1". Time 0.6
  // lies in the direct window, so a press moves on immediately and three presses lead to swing 4.
  for (int swing = 0; swing < 3; ++swing) {
    At("Base Layer." + SwordCombatData::ComboState(swing), 0.6f);
    strike_->ContinueSwordCombo();
    ASSERT_EQ(strike_->Combo(), swing + 1);
  }
  At("Base Layer.Sword Combo 4", 0.6f);
  strike_->ContinueSwordCombo();
  EXPECT_EQ(strike_->Combo(), 3);
  EXPECT_FALSE(strike_->ComboQueued());
  // A link event on the last swing must not step past the end of the combo either.
  strike_->SwordComboLink(3);
  EXPECT_EQ(strike_->Combo(), 3);

  strike_->CancelStrike();
  ASSERT_TRUE(strike_->TryAttack(nullptr));
  // The time is right for a direct press but the animator is not in the swing's state. The time of
  // another state says nothing about the swing, so the press is dropped.
  At(WarriorStrike::SwordLocomotionState, 0.6f);
  strike_->ContinueSwordCombo();
  EXPECT_EQ(strike_->Combo(), 0);
  EXPECT_FALSE(strike_->ComboQueued());
}

TEST_F(WarriorStrikeTest, EachSwingReportsOneContactWithGripAndTipInWorldSpace) {
  EquipSword();
  ASSERT_TRUE(strike_->TryAttack(Recording()));
  At(kSwing1, 0.25f);
  // Moves swing 1 from 0.25 to 0.45. The first sample hits, and the second is then suppressed.
  Frames(1, 0.2);  // both samples of swing 1
  ASSERT_EQ(contacts_.size(), 1U);
  ExpectNear(contacts_[0].from, player_->TransformPoint({0, 1, 0.2f}));
  ExpectNear(contacts_[0].to, player_->TransformPoint({0, 1, 1.2f}));
  // Fixed world numbers back up the two checks above, which use the same transform as the data:
  // the tip's local z of 1.2 comes out as 11.2 on the world's x axis.
  ExpectNear(contacts_[0].to, {11.2f, 1, 5});
  EXPECT_TRUE(strike_->DidHit());
  strike_->ContinueSwordCombo();  // at 0.45: queued
  Frames(1, 0.2);                 // link at 0.6 starts swing 2
  ASSERT_EQ(strike_->Combo(), 1);
  // Starting a swing clears the hit flag, which is what opens it to a contact again.
  EXPECT_FALSE(strike_->DidHit());
  At("Base Layer.Sword Combo 2", 0.25f);
  Frames(1, 0.2);
  EXPECT_EQ(contacts_.size(), 2U) << "a new swing allows one more contact";
}

TEST_F(WarriorStrikeTest, SamplesOutsideTheirListsOrFromAnotherStateAreIgnored) {
  EquipSword();
  ASSERT_TRUE(strike_->TryAttack(Recording(false)));
  // Index 0 is valid for swing 1, while -1, 1 and 7 fall outside its list. They must be dropped
  // before they are used to read a sample.
  for (int index : {-1, 1, 7}) strike_->SwordSample(FromState(kSwing1, index));
  // An event of swing 2 can still arrive while swing 1 is the current one, for example during a
  // blend, and its index would point into the wrong list.
  strike_->SwordSample(FromState("Base Layer.Sword Combo 2", 0));
  EXPECT_TRUE(contacts_.empty());
  strike_->SwordSample(FromState(kSwing1, 0));
  EXPECT_EQ(contacts_.size(), 1U);
  EXPECT_FALSE(strike_->DidHit()) << "a miss leaves the swing open";
  // A ranged release has no blade to trace, so both points are the warrior's own position.
  strike_->RangedRelease(FromState(kSwing1));
  ASSERT_EQ(contacts_.size(), 2U);
  ExpectNear(contacts_[1].from, player_->Position());
  ExpectNear(contacts_[1].to, player_->Position());
}

TEST_F(WarriorStrikeTest, OnlineStrikeSamplesPassThePreviousAndTheCurrentPoint) {
  struct Case {
    int index;
    bool reported;
    int from;
    int to;
  };
  // A sample forms a segment from the point before it: index 2 reports point 1 to point 2. Index 0
  // has no predecessor and reports its own point twice. With three samples, -1 and 3 are out of
  // range and report nothing.
  const Case cases[] = {{-1, false, 0, 0}, {0, true, 0, 0}, {2, true, 1, 2}, {3, false, 0, 0}};
  const Vec3 samples[] = {{0, 1, 0.5f}, {0, 1, 1}, {0, 1, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The last case's attack is still active, and TryAttack would refuse to start another without
    // this.
    strike_->CancelStrike();
    contacts_.clear();
    ASSERT_TRUE(strike_->TryAttack(Recording(false)));
    strike_->StrikeSample(c.index);
    ASSERT_EQ(contacts_.size(), c.reported ? 1U : 0U);
    if (!c.reported) continue;
    ExpectNear(contacts_[0].from, player_->TransformPoint(samples[c.from]));
    ExpectNear(contacts_[0].to, player_->TransformPoint(samples[c.to]));
  }
}

TEST_F(WarriorStrikeTest, CancelStrikeStopsAndFadesToTheIdleStateOfTheMoment) {
  struct Case {
    const char* name;
    bool riding;
    bool rod;
    bool sword;
    std::string_view idle;
  };
  // The rows show the order of precedence: riding wins over a held sword, and so does the rod. The
  // sword decides between the two walking states only when neither applies.
  const Case cases[] = {{"riding", true, false, true, WarriorStrike::HorseLocomotionState},
                        {"rod", false, true, true, WarriorStrike::FishingLocomotionState},
                        {"no sword", false, false, false, WarriorStrike::LocomotionState},
                        {"sword", false, false, true, WarriorStrike::SwordLocomotionState}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    strike_->SetPony(c.riding ? 20104 : 0);
    strike_->SetFishingRod(c.rod);
    strike_->SetSword(c.sword ? SwordCombatData::Load(SwordCombatData::ResourceName) : nullptr);
    // Speed and the Attack trigger are set on purpose so that their reset can be seen. A trigger
    // left pending would start an attack right after the cancel.
    strike_->SetSpeed(3, 1);
    animator_->SetTrigger(H("Attack"));
    At(WarriorStrike::BasicAttackState, 0.1f);
    // No attack was started in this loop, so the fade and the resets must happen even when there
    // is no action to stop.
    strike_->CancelStrike();
    EXPECT_FALSE(strike_->Attacking());
    EXPECT_EQ(strike_->IdleState(), c.idle);
    EXPECT_TRUE(Entering(c.idle));
    EXPECT_FLOAT_EQ(animator_->GetFloat(H("Speed")), 0);
    EXPECT_FALSE(animator_->GetTrigger(H("Attack")));
  }
}

TEST_F(WarriorStrikeTest, AMalformedControllerLeavesEveryActionRefused) {
  // "layers" holds a string where a list belongs, so the controller loads without layers and no
  // state can be found in it.
  AdoptCore([](Platform::PackWriter& w) { w.AddJson("rig/broken", "animator", {{"layers", "none"}}); },
             "broken.pack");
  WarriorStrike& strike = MakeStrike("rig/broken");
  Frames(1);
  EXPECT_EQ(animator_->LayerCount(), 0);
  EXPECT_FALSE(strike.TryAttack(nullptr));
  EXPECT_FALSE(strike.TryEmotion("dance1"));
  EXPECT_FALSE(strike.SetPony(20104));
  // These calls report no failure, so the test checks that they get through without any layer to
  // play on and leave no action running.
  strike.CancelStrike();
  strike.SetDead(true);
  strike.PlayFishing("cast");
  EXPECT_FALSE(strike.Attacking());
}

}  // namespace
}  // namespace Kelvox::World::Testing
