#pragma once
// Drives a warrior model's animator for everything the local player does with it: the basic attack, the sword
// combos with their input windows and blade contacts, skills with their timed sounds, events and effects,
// emotions, and the riding, fishing, mining, dead and speed states. One action runs at a time (Attacking); it ends
// by FinishStrike (a clip event, a swing's end, a skill's duration, an emotion's end) or CancelStrike.
//
// Callbacks (the contact test, a skill's event callback) may end the action, start another, or destroy the model.
// After each one the driver checks that it still lives and that the same action still runs before it touches its
// own state again, and it never reads a skill's variant after that skill ended.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorOverrideController.h"
#include "platform/core/Subscription.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "world/PlayableWarriorProfile.h"
#include "world/SwordCombatData.h"
#include "world/WarriorSkillData.h"

namespace Kelvox::Platform {
class JsonRecord;
struct AnimationEvent;
class SceneObject;
}  // namespace Kelvox::Platform

namespace Kelvox::World {

class PracticeTarget;

class WarriorStrike : public Platform::Component {
 public:
  static constexpr std::string_view BasicAttackState = "Base Layer.Basic Attack";
  static constexpr std::string_view LocomotionState = "Base Layer.Locomotion";
  static constexpr std::string_view SwordLocomotionState = "Base Layer.Sword Locomotion";
  static constexpr std::string_view HorseLocomotionState = "Base Layer.Horse Locomotion";
  static constexpr std::string_view FishingLocomotionState = "Base Layer.Fishing Locomotion";
  static constexpr std::string_view DeadState = "Base Layer.Dead";
  static constexpr std::string_view StatePrefix = "Base Layer.";
  static constexpr std::string_view FishingPrefix = "Base Layer.Fishing ";
  static constexpr std::string_view AttackParameter = "Attack";
  static constexpr std::string_view SpeedParameter = "Speed";
  static constexpr std::string_view FishingRodParameter = "FishingRod";
  static constexpr std::string_view MiningParameter = "Mining";
  static constexpr float CrossFadeSeconds = 0.1f;
  static constexpr float SpeedDamping = 0.1f;
  // How near the practice dummy's hitbox a blade sample must come, and the line of sight to it from the chest.
  static constexpr float PracticeReach = 0.22f;
  static constexpr Platform::Vec3 SightOffset{0, 1.05f, 0};
  static constexpr int SightIgnoredLayer = 2;
  static constexpr int SkillEffectKind = 1;

  // Templates carry the component without fields; the local player configures it.
  struct Fields {};
  static Fields ReadFields(const Platform::JsonRecord& /*record*/) { return {}; }
  WarriorStrike() = default;
  explicit WarriorStrike(const Fields& /*fields*/) {}

  using ContactTest = std::function<bool(Platform::Vec3 from, Platform::Vec3 to)>;
  using SkillEventCallback = std::function<void(const WarriorSkillData::Event&)>;

  // Set-up.
  void Configure(Platform::SceneObject* actor, PracticeTarget* target, std::vector<Platform::Vec3> samples);
  void BindActor(Platform::SceneObject* actor);
  void ConfigureClassMotions(Platform::AssetRef<SwordCombatData> mounted);

  // Actions; each start is refused (false) while another action runs.
  bool TryAttack(ContactTest onContact);
  void ContinueSwordCombo();
  void CancelStrike();
  void ResetStrike();
  bool TrySkill(Platform::AssetRef<WarriorSkillData> data, const WarriorSkillData::Skill& definition,
                const WarriorSkillData::Variant* variant, SkillEventCallback callback);
  bool TryEmotion(std::string_view command);
  bool TryEmotionMotion(std::string_view command, std::string_view motion);

  // Equipment and states.
  void SetSword(Platform::AssetRef<SwordCombatData> combo);
  // `profile` names the profile the motion comes from, for the warning about clip lists of unequal length.
  void SetClassWeapon(const PlayableWarriorProfile::WeaponMotion* motion, Platform::AssetRef<SwordCombatData> ground,
                      Platform::AssetRef<SwordCombatData> mounted, std::string_view profile = {});
  bool SetPony(int race);
  void SetRidingSkill(int grade, int level);
  void SetFishingRod(bool held);
  void PlayFishing(std::string_view motion);
  void SetMining(bool mining);
  void SetDead(bool dead);
  void SetSpeed(float speed, float step);
  void PrepareMotionOverrides();

  // Clip-event receivers (bound on the model by these names).
  void SwordComboLink(int swing);
  void SwordSample(const Platform::AnimationEvent& event);
  void RangedRelease(const Platform::AnimationEvent& event);
  void SwordSwingFinished(int swing);
  void StrikeSample(int sample);
  // As a clip event (non-null) it counts only for the basic attack; called with none it always ends the action.
  void FinishStrike(const Platform::AnimationEvent* event = nullptr);
  // The three-slash skill is not part of this client: these receive its events and do nothing.
  void SkillHitWindow(int /*window*/) {}
  void SkillEffect(int /*effect*/) {}

  bool Attacking() const { return attacking_; }
  bool MovingSkill() const { return movingSkill_; }
  bool Casting() const { return variant_ != nullptr; }
  bool CanFightMounted() const;
  bool MilitaryMounted() const;
  static bool IsCostumeMount(int race);
  const SwordCombatData* CurrentCombo() const;
  std::string_view IdleState() const;
  int Combo() const { return combo_; }
  bool ComboQueued() const { return comboQueued_; }
  bool DidHit() const { return didHit_; }
  int MountRace() const { return mountRace_; }
  bool RidingPony() const { return ridingPony_; }
  bool FishingRod() const { return fishingRod_; }
  bool Dead() const { return dead_; }
  const SwordCombatData* Sword() const { return sword_.Get(); }
  const SwordCombatData* MountedSword() const { return mountedSword_.Get(); }
  const Platform::AnimatorOverrideController* GradeClips() const { return gradeClips_.Get(); }
  Platform::Animator* AnimatorOf() const { return animator_.Get(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Platform::SceneObject& Actor() const;
  double Now() const;
  bool Has(std::string_view state) const;
  void FadeTo(std::string_view state);
  void FadeTo(int32_t hash);
  int32_t SwingState(int swing) const;
  int SwingStates() const;
  void StartSwing(int swing);
  // Ends the action, stops the attack trigger and the walk.
  void Halt();
  bool SwingEventCounts(const Platform::AnimationEvent& event) const;
  void Report(Platform::Vec3 from, Platform::Vec3 to);
  void StrikePractice(Platform::Vec3 point);
  void TickSkill();
  void SpawnEffect(const WarriorSkillData& data, const WarriorSkillData::Event& event);
  Platform::AssetRef<Platform::AnimationClip> OriginalOf(const Platform::AssetRef<Platform::AnimationClip>& clip) const;
  void Override(const Platform::AssetRef<Platform::AnimationClip>& clip,
                Platform::AssetRef<Platform::AnimationClip> replacement);
  bool StillRuns(const Platform::Ref<WarriorStrike>& self, uint64_t action) const;

  Platform::Ref<Platform::SceneObject> actor_{};
  Platform::Ref<PracticeTarget> target_{};
  std::vector<Platform::Vec3> samples_;
  Platform::Ref<Platform::Animator> animator_{};
  Platform::AssetRef<Platform::AnimatorController> originalController_{};
  Platform::AssetRef<Platform::AnimatorOverrideController> gradeClips_{};
  // For an animator that already was an override controller: each override clip and the clip it replaces.
  std::vector<std::pair<const Platform::AnimationClip*, Platform::AssetRef<Platform::AnimationClip>>>
      originalSkillKeys_;
  bool hasWeaponMotion_ = false;
  PlayableWarriorProfile::WeaponMotion weaponMotion_{};
  bool didHit_ = false;
  ContactTest onlineHit_{};
  Platform::AssetRef<SwordCombatData> sword_{};
  Platform::AssetRef<SwordCombatData> mountedSword_{};
  bool mountedLoadTried_ = false;
  int combo_ = -1;
  bool comboQueued_ = false;
  bool attacking_ = false;
  bool movingSkill_ = false;
  const WarriorSkillData::Variant* variant_ = nullptr;
  Platform::AssetRef<WarriorSkillData> skillData_{};
  double skillStarted_ = 0;
  size_t nextSkillEvent_ = 0;
  size_t nextSkillSound_ = 0;
  SkillEventCallback skillEvent_{};
  bool emotionRunning_ = false;
  double emotionUntil_ = 0;
  bool fishingRod_ = false;
  bool ridingPony_ = false;
  bool dead_ = false;
  int mountRace_ = 0;
  int ridingGrade_ = 0;
  int ridingLevel_ = 0;
  // Counts every start and end of an action, so code after a callback can tell whether its action still runs.
  uint64_t action_ = 0;
  Platform::Subscriptions receivers_{};
};

}  // namespace Kelvox::World
