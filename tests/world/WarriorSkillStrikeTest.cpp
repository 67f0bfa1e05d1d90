/*
 * Casts warrior skills, emotions and class weapon motions on a test rig and checks what reaches
 * the animator, the map audio, the scene and the event callback. A test starts an action through
 * strike_, steps time with Frames, then reads strike_ and animator_, so an expectation depends on
 * the sum of the frame times before it. Skill events come back through Cast, which logs their
 * times in fired_ and can run a hook in the middle of a tick. An action blocks the next one, which
 * is why tests cancel or finish between attempts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation/AnimatorOverrideController.h"
#include "world/PlayableWarriorProfile.h"
#include "world/StrikeFixture.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::Vec3;

// SetUp puts the rig in place before the strike component is made on it, and stops the test if the
// skill data does not load, since the helpers below dereference skills_ without a check.
class WarriorSkillStrikeTest : public StrikeFixture {
 protected:
  void SetUp() override {
    AdoptRig();
    MakeStrike();
    AddMapAudio();
    skills_ = WarriorSkillData::Load();
    ASSERT_TRUE(skills_);
  }
  // The result of Find is dereferenced unchecked, so an id passed here must exist in the loaded
  // data.
  const WarriorSkillData::Skill& Skill(int id) const { return *skills_->Find(id); }
  // Variant 1 of skill 7 has events at 0 and 0.5 but lasts 0.4 s, and its clip differs from that
  // of variant 0, the base. Tests on timing and on clip overrides both rely on this.
  const WarriorSkillData::Variant* Timed() const { return &Skill(7).variants[1]; }
  // The variant and the id are separate arguments and nothing here matches them up, so a variant
  // of skill 8 needs the id 8 passed as well.
  bool Cast(const WarriorSkillData::Variant* variant, int id = 7) {
    return strike_->TrySkill(skills_, Skill(id), variant, [this](const WarriorSkillData::Event& event) {
      fired_.push_back(event.time);
      // The hook is copied before it is called. A hook may set onEvent_ to null or replace it
      // while it runs, and without the copy that would destroy the function being executed.
      if (const auto next = onEvent_) next();
    });
  }
  Platform::AssetRef<Platform::AnimationClip> ClipNamed(const char* name) const {
    return Network::PatchContent::Load<Platform::AnimationClip>(name);
  }

  Platform::AssetRef<WarriorSkillData> skills_;
  // Times add up over successive casts, so a test that casts twice either clears the list or
  // counts on from the old size.
  std::vector<float> fired_;
  std::function<void()> onEvent_;
};

TEST_F(WarriorSkillStrikeTest, ASkillFiresItsDueEventsAndSoundsAndEndsAtItsDuration) {
  ASSERT_TRUE(Cast(Timed()));
  EXPECT_TRUE(strike_->Casting());
  EXPECT_TRUE(strike_->MovingSkill());
  EXPECT_TRUE(Entering("Base Layer.Warrior Skill 7"));
  Frames(1, 0.1);
  EXPECT_EQ(fired_, (std::vector<float>{0.0f})) << "the event at 0 fires in the first frame";
  auto* audio = OriginalMapAudio::Instance();
  EXPECT_EQ(audio->PlayCount("sound/first.wav"), 1);
  EXPECT_EQ(audio->PlayCount("sound/second.wav"), 1);
  EXPECT_EQ(audio->LastSound(), "sound/second.wav") << "sounds in array order";
  // Time now goes from 0.1 to 0.3, still short of the 0.4 s duration. The next step of 0.15
  // reaches 0.45 and ends the skill.
  Frames(2, 0.1);
  EXPECT_TRUE(strike_->Attacking());
  Frames(1, 0.15);
  EXPECT_FALSE(strike_->Attacking()) << "ends at 0.4";
  EXPECT_FALSE(strike_->Casting());
  // These frames carry the clock to 0.75, well past the second event's 0.5, to prove that ending
  // the skill dropped the event and did not just delay it.
  Frames(3, 0.1);
  EXPECT_EQ(fired_.size(), 1U) << "the event at 0.5 never fires";
}

TEST_F(WarriorSkillStrikeTest, AnEffectEventSpawnsAtTheBoneOrTheActorAndFollowsWhenAsked) {
  struct Case {
    const char* name;
    std::string bone;
    bool follow;
  };
  // Two things vary: which object anchors the effect and whether the effect becomes its child. A
  // bone name the model does not have falls back to the actor, just as an empty name does.
  const Case cases[] = {{"at the bone", "Hand", false}, {"following the bone", "Hand", true},
                        {"a bone the model lacks", "Tail", false}, {"no bone", "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = std::make_shared<WarriorSkillData>();
    // The fresh data object carries just the effects table. The skill and the variant are passed
    // separately as edited copies, so the shared data in skills_ stays unchanged for the other
    // cases.
    data->effects = skills_->effects;
    WarriorSkillData::Skill skill = Skill(7);
    WarriorSkillData::Variant variant = skill.variants[1];
    // Keeping one event means one spark per case, so the search below cannot pick up a second
    // effect.
    variant.events.resize(1);
    variant.events[0].bone = c.bone;
    variant.events[0].follow = c.follow;
    strike_->CancelStrike();
    ASSERT_TRUE(strike_->TrySkill(Platform::AssetRef<WarriorSkillData>(data), skill, &variant, nullptr));
    Frames(1, 0.05);
    Platform::SceneObject* spark = nullptr;
    // A following spark sits below its anchor and a free one has no parent, so the search has to
    // start from every root of the scene.
    for (Platform::SceneObject* root : Scenes().ActiveScene().Roots()) {
      if (Platform::SceneObject* found = root->FindDescendant("spark")) spark = found;
    }
    ASSERT_NE(spark, nullptr);
    Platform::SceneObject& anchor = c.bone == "Hand" ? *hand_ : *player_;
    // The effect is expected one unit along the anchor's own z axis, so the anchor's rotation
    // counts as well as its position.
    const Vec3 expected = anchor.TransformPoint({0, 0, 1});
    EXPECT_NEAR((spark->Position() - expected).Magnitude(), 0, 1e-4);
    EXPECT_EQ(spark->Parent(), c.follow ? &anchor : nullptr);
    // Sparks from earlier cases may still be in the scene. Renaming this one keeps the next search
    // by name from finding it.
    spark->SetName("spent");
  }
}

TEST_F(WarriorSkillStrikeTest, ACallbackThatEndsTheSkillStopsTheTick) {
  WarriorSkillData::Variant variant = *Timed();
  // Moving the second event to 0 makes both due in the same frame. At its usual 0.5 it would stay
  // silent anyway and the test would prove nothing.
  variant.events[1].time = 0;
  onEvent_ = [this] { strike_->CancelStrike(); };
  ASSERT_TRUE(Cast(&variant));
  Frames(1, 0.1);
  EXPECT_EQ(fired_.size(), 1U);
  EXPECT_FALSE(strike_->Attacking());
  // A callback that starts another skill: the first one's remaining events are not read.
  fired_.clear();
  onEvent_ = [this] {
    // Clearing the hook first keeps the new cast's own event from running it again, which would
    // start yet another cast.
    onEvent_ = nullptr;
    // Called without an event, FinishStrike ends the running skill at once. Cast would be refused
    // while that skill is still active.
    strike_->FinishStrike();
    ASSERT_TRUE(Cast(Timed()));
  };
  ASSERT_TRUE(Cast(&variant));
  Frames(1, 0.1);
  EXPECT_TRUE(strike_->Casting());
  // The one entry is the first cast's event. The new skill was started inside this tick and has to
  // wait for the next frame before its event at 0 fires, which brings the count to 2.
  EXPECT_EQ(fired_.size(), 1U);
  Frames(1, 0.1);
  EXPECT_EQ(fired_.size(), 2U) << "the new cast fires its own first event";
}

TEST_F(WarriorSkillStrikeTest, SkillsAreRefusedWhenTheirRulesSayNo) {
  EXPECT_FALSE(Cast(nullptr)) << "no variant";
  ASSERT_TRUE(strike_->TryAttack(nullptr));
  EXPECT_FALSE(Cast(Timed())) << "while attacking";
  strike_->CancelStrike();
  // Mount 20104 allows fighting but is not a military mount, so it fails both the foot skill and
  // the mounted one. Mount 20107 is military and lets the mounted skill through.
  ASSERT_TRUE(strike_->SetPony(20104));
  EXPECT_FALSE(Cast(Timed())) << "a foot skill while riding";
  EXPECT_FALSE(Cast(&Skill(8).variants[0], 8)) << "a mounted skill without a military mount";
  ASSERT_TRUE(strike_->SetPony(20107));
  EXPECT_TRUE(Cast(&Skill(8).variants[0], 8));
  EXPECT_TRUE(Entering("Base Layer.Mounted Strike"));
  strike_->CancelStrike();
  ASSERT_TRUE(strike_->SetPony(0));
  WarriorSkillData::Skill missing = Skill(7);
  // The animator state is looked up by the skill's id, so changing the id alone is enough for a
  // refusal, although the variant is valid.
  missing.id = 99;
  EXPECT_FALSE(strike_->TrySkill(skills_, missing, Timed(), nullptr)) << "no state for it";
}

TEST_F(WarriorSkillStrikeTest, AFootSkillsVariantClipOverridesTheBaseClip) {
  ASSERT_TRUE(Cast(&Skill(7).variants[0]));
  EXPECT_EQ(strike_->GradeClips(), nullptr) << "the base variant needs no override";
  strike_->CancelStrike();
  ASSERT_TRUE(Cast(Timed()));
  ASSERT_NE(strike_->GradeClips(), nullptr);
  // The override controller has to be installed on the animator, not just created, or the
  // variant's clip would have no effect.
  EXPECT_EQ(animator_->Controller().Get(), strike_->GradeClips());
  // A step of 0.2 s stays inside the 0.4 s skill, so the state read next is still the skill's own.
  Frames(1, 0.2);
  EXPECT_FLOAT_EQ(animator_->CurrentState(0).length, 2) << "the variant's clip plays";
  strike_->CancelStrike();
  // Going back to the base variant has to undo the earlier mapping. The length drops from 2 to 1,
  // where a leftover override would keep it at 2.
  ASSERT_TRUE(Cast(&Skill(7).variants[0]));
  Frames(1, 0.2);
  EXPECT_FLOAT_EQ(animator_->CurrentState(0).length, 1) << "the base variant maps the clip back";
}

TEST_F(WarriorSkillStrikeTest, OnAControllerThatWasAlreadyAnOverrideTheSkillOverridesTheClipItReplaced) {
  // The model's own override plays "clip/skill-base" in place of "clip/dead" in a state of its own.
  Frames(1);
  const auto rig = Network::PatchContent::Load<Platform::AnimatorController>(kRig);
  auto own = std::make_shared<Platform::AnimatorOverrideController>(rig);
  ASSERT_TRUE(own->SetOverride(*ClipNamed("clip/skill-base"), ClipNamed("clip/cast")));
  animator_->SetController(Platform::AssetRef<Platform::AnimatorController>(own));
  // Skill data whose base clip is the model's override clip.
  WarriorSkillData::Skill skill = Skill(7);
  // The skill's base clip is now "clip/cast", which the rig itself does not use as the key for
  // this motion. The component has to trace it back through the model's override to
  // "clip/skill-base" and map that to the graded clip.
  skill.variants[0].clip = ClipNamed("clip/cast");
  ASSERT_TRUE(strike_->TrySkill(skills_, skill, &skill.variants[1], nullptr));
  const auto* made = strike_->GradeClips();
  ASSERT_NE(made, nullptr);
  // The component builds a controller of its own on the shared base. It neither edits the model's
  // override nor stacks a second override on top of it.
  EXPECT_NE(made, own.get());
  EXPECT_EQ(made->Base().Get(), rig.Get()) << "over the same base controller";
  ASSERT_EQ(made->Overrides().size(), 1U);
  EXPECT_EQ(made->Overrides()[0].first.Get(), ClipNamed("clip/skill-base").Get());
  EXPECT_EQ(made->Overrides()[0].second.Get(), ClipNamed("clip/skill-grade").Get());
}

TEST_F(WarriorSkillStrikeTest, EmotionsLastTheirClipAndAreRefusedWhileBusyOrRiding) {
  EXPECT_FALSE(strike_->TryEmotion("no such command"));
  // The first argument picks the animator state and the second names the clip. Both have to exist,
  // and these two lines break one at a time.
  EXPECT_FALSE(strike_->TryEmotionMotion("dance2", "dance_2")) << "no state";
  EXPECT_FALSE(strike_->TryEmotionMotion("dance1", "dance_9")) << "no clip of that name";
  ASSERT_TRUE(strike_->TryAttack(nullptr));
  EXPECT_FALSE(strike_->TryEmotion("dance1"));
  strike_->CancelStrike();
  ASSERT_TRUE(strike_->SetPony(20104));
  EXPECT_FALSE(strike_->TryEmotion("dance1"));
  ASSERT_TRUE(strike_->SetPony(0));

  ASSERT_TRUE(strike_->TryEmotion("dance1"));
  EXPECT_TRUE(Entering("Base Layer.Warrior Emotion dance1"));
  // Seven frames reach 0.7 s, inside the 0.8 s clip. The next step of 0.11 goes to 0.81, clear of
  // rounding at the exact end.
  Frames(7, 0.1);
  EXPECT_TRUE(strike_->Attacking());
  Frames(1, 0.11);
  EXPECT_FALSE(strike_->Attacking()) << "after the clip's 0.8 s";
}

TEST_F(WarriorSkillStrikeTest, MountRulesFollowTheRaceGradeAndLevel) {
  struct Case {
    int race;
    int grade;
    int level;
    bool fights;
    bool military;
  };
  // Race 20114 depends on riding skill: at grade 0 it fights from level 11 and counts as military
  // from level 20, while grade 1 gives both even at level 0. Race 20110 stays refused at grade 1,
  // level 30, so a high skill alone does not help.
  const Case cases[] = {
      {20104, 0, 1, true, false},   {20107, 0, 1, true, true},    {20109, 0, 1, true, true},
      {20114, 0, 10, false, false}, {20114, 0, 11, true, false},  {20114, 0, 19, true, false},
      {20114, 0, 20, true, true},   {20114, 1, 0, true, true},    {20110, 1, 30, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.race << " grade " << c.grade << " level " << c.level);
    ASSERT_TRUE(strike_->SetPony(c.race));
    strike_->SetRidingSkill(c.grade, c.level);
    EXPECT_EQ(strike_->CanFightMounted(), c.fights);
    EXPECT_EQ(strike_->MilitaryMounted(), c.military);
  }
  // The values sit on both sides of the costume range: 20114 and 20118 are its inner ends, 20113
  // and 20119 the first races outside.
  for (const auto& [race, costume] : std::vector<std::pair<int, bool>>{{20113, false}, {20114, true},
                                                                       {20118, true}, {20119, false}}) {
    EXPECT_EQ(WarriorStrike::IsCostumeMount(race), costume) << race;
  }
}

TEST_F(WarriorSkillStrikeTest, RidingLoadsTheMountedComboOnceAndFightsWithIt) {
  EXPECT_EQ(strike_->MountedSword(), nullptr);
  strike_->SetSword(SwordCombatData::Load(SwordCombatData::ResourceName));
  ASSERT_TRUE(strike_->TryAttack(nullptr));
  ASSERT_TRUE(strike_->SetPony(20104));
  EXPECT_FALSE(strike_->Attacking()) << "mounting cancels";
  const SwordCombatData* mounted = strike_->MountedSword();
  ASSERT_NE(mounted, nullptr);
  EXPECT_EQ(mounted->combo.size(), 3U);
  EXPECT_EQ(strike_->CurrentCombo(), mounted);
  // Dismounting keeps the loaded combo. The same pointer after mounting another race shows that it
  // was not loaded a second time.
  ASSERT_TRUE(strike_->SetPony(0));
  ASSERT_TRUE(strike_->SetPony(20105));
  EXPECT_EQ(strike_->MountedSword(), mounted);
  ASSERT_TRUE(strike_->TryAttack(nullptr));
  EXPECT_TRUE(Entering("Base Layer.Mounted Sword Combo 1"));

  strike_->SetDead(true);
  ASSERT_TRUE(strike_->TryAttack(nullptr));
  ASSERT_TRUE(strike_->SetPony(20106));
  EXPECT_TRUE(strike_->Attacking()) << "a dead rider's mount change cancels nothing";
}

TEST_F(WarriorSkillStrikeTest, WithoutTheMountedComboOrTheHorseStateRidingRefuses) {
  // Without the mounted combo, mounting still works but attacking does not: CurrentCombo is null
  // instead of falling back to the ground sword, whose swings belong to a standing warrior.
  AdoptRig({"mounted"}, "unmounted.pack");
  WarriorStrike& strike = MakeStrike();
  strike.SetSword(SwordCombatData::Load(SwordCombatData::ResourceName));
  ASSERT_TRUE(strike.SetPony(20104));
  EXPECT_EQ(strike.MountedSword(), nullptr);
  EXPECT_EQ(strike.CurrentCombo(), nullptr);
  EXPECT_FALSE(strike.TryAttack(nullptr));

  AdoptRig({"horse"}, "horseless.pack");
  WarriorStrike& horseless = MakeStrike();
  // Without the horse state the mount itself is refused and the warrior stays on foot. Asking for
  // no mount still succeeds.
  EXPECT_FALSE(horseless.SetPony(20104));
  EXPECT_FALSE(horseless.RidingPony());
  EXPECT_TRUE(horseless.SetPony(0));
}

TEST_F(WarriorSkillStrikeTest, StatesGoIntoTheAnimatorAsTheirRulesSay) {
  strike_->SetDead(true);
  // Death switches the state directly instead of fading, so it is already current before a frame
  // has run.
  EXPECT_TRUE(Current(WarriorStrike::DeadState)) << "at once";
  EXPECT_FALSE(animator_->IsInTransition(0));
  strike_->SetDead(false);

  // Counts writes of either value in the animator's journal. Reading the parameter alone would not
  // show a repeated write of the same value.
  const auto rodChanges = [&] {
    return std::ranges::count(animator_->Journal(), std::string("SetBool FishingRod true")) +
           std::ranges::count(animator_->Journal(), std::string("SetBool FishingRod false"));
  };
  strike_->SetFishingRod(false);
  EXPECT_EQ(rodChanges(), 0);
  strike_->SetFishingRod(true);
  strike_->SetFishingRod(true);
  EXPECT_EQ(rodChanges(), 1);
  EXPECT_TRUE(animator_->GetBool(H("FishingRod")));
  EXPECT_FALSE(strike_->TryAttack(nullptr)) << "not with a rod";
  strike_->PlayFishing("cast");
  EXPECT_TRUE(Entering("Base Layer.Fishing cast"));
  strike_->PlayFishing("missing");
  EXPECT_TRUE(Entering("Base Layer.Fishing cast")) << "no state, no cross-fade";
  strike_->SetFishingRod(false);

  ASSERT_TRUE(strike_->TryAttack(nullptr));
  strike_->SetMining(true);
  EXPECT_FALSE(strike_->Attacking());
  EXPECT_TRUE(animator_->GetBool(H("Mining")));
  strike_->SetMining(false);
  EXPECT_FALSE(animator_->GetBool(H("Mining")));

  // A single damped call moves Speed part of the way to 4, so the test checks a range and not a
  // value.
  strike_->SetSpeed(4, 0.05f);
  EXPECT_GT(animator_->GetFloat(H("Speed")), 0);
  EXPECT_LT(animator_->GetFloat(H("Speed")), 4) << "damped";
}

TEST_F(WarriorSkillStrikeTest, SetSwordCancelsARunningAttackButNotASkill) {
  ASSERT_TRUE(strike_->TryAttack(nullptr));
  strike_->SetSword(SwordCombatData::Load(SwordCombatData::ResourceName));
  EXPECT_FALSE(strike_->Attacking());
  EXPECT_TRUE(animator_->GetBool(H("SwordEquipped")));
  // A skill does not depend on the sword in hand, so changing it must leave the cast running while
  // the SwordEquipped parameter still follows.
  ASSERT_TRUE(Cast(Timed()));
  strike_->SetSword(nullptr);
  EXPECT_TRUE(strike_->Casting());
  EXPECT_FALSE(animator_->GetBool(H("SwordEquipped")));
}

TEST_F(WarriorSkillStrikeTest, AClassWeaponMapsItsClipsAndMapsThePreviousMotionBack) {
  PlayableWarriorProfile::WeaponMotion fan;
  fan.kind = "FAN";
  // The two lists pair up by index: locomotion plays the cast clip and the basic attack plays the
  // dead clip.
  fan.baseClips = {ClipNamed("clip/locomotion"), ClipNamed("clip/basic")};
  fan.clips = {ClipNamed("clip/cast"), ClipNamed("clip/dead")};
  fan.ground = SwordCombatData::Load(SwordCombatData::ResourceName);
  strike_->SetClassWeapon(&fan, nullptr, nullptr, "KelvoxPlayableNinja2");
  const auto* overrides = strike_->GradeClips();
  ASSERT_NE(overrides, nullptr);
  EXPECT_EQ(overrides->Overrides().size(), 2U);
  EXPECT_EQ(overrides->FindClip("clip/locomotion"), ClipNamed("clip/cast").Get());
  EXPECT_EQ(strike_->Sword(), fan.ground.Get());

  PlayableWarriorProfile::WeaponMotion bell;
  bell.kind = "BELL";
  bell.baseClips = {ClipNamed("clip/basic"), ClipNamed("clip/locomotion")};
  // One replacement for two base clips: the first pair is mapped, the second base clip keeps its
  // own motion, and a single warning names the profile passed in.
  bell.clips = {ClipNamed("clip/cast")};
  const size_t warnings = Warnings();
  const auto mounted = SwordCombatData::Load(SwordCombatData::MountedResourceName);
  strike_->SetClassWeapon(&bell, nullptr, mounted, "KelvoxPlayableNinja2");
  EXPECT_EQ(Warnings(), warnings + 1);
  EXPECT_NE(log_.Lines().back().text.find("KelvoxPlayableNinja2"), std::string::npos);
  // The pointer taken after the fan is still in use, so the second weapon is expected to edit the
  // same override controller in place.
  ASSERT_EQ(overrides->Overrides().size(), 1U) << "the fan's clips went back; the common prefix is mapped";
  EXPECT_EQ(overrides->FindClip("clip/basic"), ClipNamed("clip/cast").Get());
  EXPECT_EQ(overrides->FindClip("clip/locomotion"), ClipNamed("clip/locomotion").Get());
  // The bell has no ground combo, so the fan's must not linger. The mounted combo comes from the
  // argument, not from the weapon.
  EXPECT_EQ(strike_->Sword(), nullptr);
  EXPECT_EQ(strike_->MountedSword(), mounted.Get());
}

TEST_F(WarriorSkillStrikeTest, TheOverrideControllerDiesWithTheComponent) {
  strike_->PrepareMotionOverrides();
  ASSERT_NE(strike_->GradeClips(), nullptr);
  ASSERT_EQ(animator_->Controller().Get(), strike_->GradeClips());
  // A weak pointer adds no owner of its own, so it expires only when the component, the animator
  // and any other holder have let the controller go.
  const std::weak_ptr<Platform::AnimatorController> made = animator_->Controller().Shared();
  model_->Destroy();
  Frames(1);
  EXPECT_TRUE(made.expired());
}

}  // namespace
}  // namespace Kelvox::World::Testing
