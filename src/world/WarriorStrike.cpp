/*
 * Runs basic attacks, sword combos, skills and emotions on one model's animator, one at a time. A
 * start checks everything first, then sets attacking_, raises action_ and sets the animator going.
 * From there animation events carry the swings, Update carries skills and emotions by the clock,
 * and FinishStrike clears the shared state. Because action_ changes at each start and finish, code
 * that has called out can tell whether its own action still runs. Equipment and mounts choose the
 * combo data and idle state, and clips are swapped through an override controller made when first
 * needed.
 */
#include "world/WarriorStrike.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "platform/animation/AnimationEvent.h"
#include "platform/assets/Template.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "world/CharacterEmotions.h"
#include "world/GameClock.h"
#include "world/OriginalMapAudio.h"
#include "world/OriginalMotionAudio.h"
#include "world/PracticeTarget.h"

namespace Kelvox::World {

namespace {

constexpr int kBaseLayer = 0;

int32_t Hash(std::string_view name) { return Platform::Animator::StringToHash(name); }

// The hashes of the contract's names, computed once per process.
struct Hashes {
  int32_t attack = Hash(WarriorStrike::AttackParameter);
  int32_t basicAttack = Hash(WarriorStrike::BasicAttackState);
  int32_t locomotion = Hash(WarriorStrike::LocomotionState);
  int32_t swordLocomotion = Hash(WarriorStrike::SwordLocomotionState);
  int32_t swordEquipped = Hash(SwordCombatData::StanceParameter);
  std::array<int32_t, SwordCombatData::GroundSwings> swordStates{};
  std::array<int32_t, SwordCombatData::MountedSwings> mountedStates{};
  int32_t speed = Hash(WarriorStrike::SpeedParameter);
  int32_t dead = Hash(WarriorStrike::DeadState);
  int32_t ponyLocomotion = Hash(WarriorStrike::HorseLocomotionState);
  int32_t fishingRod = Hash(WarriorStrike::FishingRodParameter);
  int32_t mining = Hash(WarriorStrike::MiningParameter);

  // The swing names are hashed with the state prefix because they are compared with the
  // fullPathHash of running states.
  Hashes() {
    for (int i = 0; i < SwordCombatData::GroundSwings; ++i) {
      swordStates[static_cast<size_t>(i)] =
          Hash(std::string(WarriorStrike::StatePrefix) + SwordCombatData::ComboState(i));
    }
    for (int i = 0; i < SwordCombatData::MountedSwings; ++i) {
      mountedStates[static_cast<size_t>(i)] =
          Hash(std::string(WarriorStrike::StatePrefix) + SwordCombatData::MountedState(i));
    }
  }
};

const Hashes& Names() {
  // Built on the first call, so no hashing happens during static initialization.
  static const Hashes hashes;
  return hashes;
}

bool InRange(int race, int low, int high) { return race >= low && race <= high; }

// The object itself counts as below the root, and a null object gives false.
bool Below(const Platform::SceneObject* object, const Platform::SceneObject& root) {
  for (; object != nullptr; object = object->Parent()) {
    if (object == &root) return true;
  }
  return false;
}

}  // namespace

// ---- set-up and lifecycle -------------------------------------------------------------------------------------

void WarriorStrike::Awake() {
  Platform::Animator* animator = Object().GetComponent<Platform::Animator>();
  if (animator == nullptr) {
    const auto below = Object().GetComponentsInChildren<Platform::Animator>(true);
    if (!below.empty()) animator = below.front();
  }
  animator_ = Platform::Ref<Platform::Animator>(animator);
  auto* audio = Object().GetComponent<OriginalMotionAudio>();
  if (audio == nullptr) audio = &Object().AddComponent<OriginalMotionAudio>();
  audio->SetLocalPlayer(true);

  // The events are bound to the object that carries the animator, which may be a child of this
  // one.
  Platform::SceneObject& model = animator != nullptr ? animator->Object() : Object();
  const auto bind = [&](const char* name, auto&& receive) {
    // The receivers capture this component, so their bindings are collected here and released in
    // OnDestroy.
    receivers_ += model.BindAnimationEvent(name, std::forward<decltype(receive)>(receive));
  };
  bind("SwordComboLink", [this](const Platform::AnimationEvent& e) { SwordComboLink(e.IntParameter()); });
  bind("SwordSample", [this](const Platform::AnimationEvent& e) { SwordSample(e); });
  bind("RangedRelease", [this](const Platform::AnimationEvent& e) { RangedRelease(e); });
  bind("SwordSwingFinished", [this](const Platform::AnimationEvent& e) { SwordSwingFinished(e.IntParameter()); });
  bind("StrikeSample", [this](const Platform::AnimationEvent& e) { StrikeSample(e.IntParameter()); });
  // The event is passed along so that FinishStrike can ignore one that does not belong to a basic
  // attack. Calls from the code pass none and finish unconditionally.
  bind("FinishStrike", [this](const Platform::AnimationEvent& e) { FinishStrike(&e); });
  bind("SkillHitWindow", [this](const Platform::AnimationEvent& e) { SkillHitWindow(e.IntParameter()); });
  bind("SkillEffect", [this](const Platform::AnimationEvent& e) { SkillEffect(e.IntParameter()); });
}

void WarriorStrike::OnDestroy() {
  receivers_.Clear();
  // The override controller belongs to this component: the animator goes back to the controller it had.
  Platform::Animator* animator = animator_.Get();
  // If something else has replaced the controller since, that one is left in place.
  if (animator != nullptr && gradeClips_ && animator->Controller().Get() == gradeClips_.Get()) {
    animator->ReplaceController(originalController_);
  }
  gradeClips_ = {};
  originalSkillKeys_.clear();
}

// The samples are points in the actor's local space; StrikeSample turns them into world positions.
void WarriorStrike::Configure(Platform::SceneObject* actor, PracticeTarget* target,
                              std::vector<Platform::Vec3> samples) {
  BindActor(actor);
  target_ = Platform::Ref<PracticeTarget>(target);
  samples_ = std::move(samples);
}

void WarriorStrike::BindActor(Platform::SceneObject* actor) { actor_ = Platform::Ref<Platform::SceneObject>(actor); }

void WarriorStrike::ConfigureClassMotions(Platform::AssetRef<SwordCombatData> mounted) {
  mountedSword_ = std::move(mounted);
  PrepareMotionOverrides();
}

// The actor gives the position and axes for hits, sounds and effects. It may differ from the
// model's object, which stands in when no actor is bound.
Platform::SceneObject& WarriorStrike::Actor() const {
  Platform::SceneObject* actor = actor_.Get();
  return actor != nullptr ? *actor : Object();
}

double WarriorStrike::Now() const { return GameTime(); }

bool WarriorStrike::Has(std::string_view state) const {
  const Platform::Animator* animator = animator_.Get();
  return animator != nullptr && animator->HasState(kBaseLayer, Hash(state));
}

// A state the controller lacks is skipped silently and the current animation goes on, so callers
// that depend on the state test for it beforehand.
void WarriorStrike::FadeTo(int32_t hash) {
  Platform::Animator* animator = animator_.Get();
  if (animator != nullptr && animator->HasState(kBaseLayer, hash)) {
    animator->CrossFadeInFixedTime(hash, CrossFadeSeconds, kBaseLayer);
  }
}

void WarriorStrike::FadeTo(std::string_view state) { FadeTo(Hash(state)); }

// A callback may finish one action and start another, after which attacking_ is true again. The
// counter tells the two apart where the flag cannot.
bool WarriorStrike::StillRuns(const Platform::Ref<WarriorStrike>& self, uint64_t action) const {
  return self.Get() != nullptr && action_ == action;
}

// ---- derived rules ----------------------------------------------------------------------------------------------

bool WarriorStrike::CanFightMounted() const {
  if (InRange(mountRace_, 20104, 20109)) return true;
  // These mounts need any grade above 0 or a level of at least 11, while the range above fights
  // without conditions.
  if (InRange(mountRace_, 20114, 20118)) return ridingGrade_ > 0 || ridingLevel_ > 10;
  return false;
}

// Stricter than CanFightMounted: race 20115 at grade 0 and level 15 can swing a sword but does not
// count here, so TrySkill refuses mounted skills. The same holds for races 20104 to 20106 at any
// level.
bool WarriorStrike::MilitaryMounted() const {
  if (InRange(mountRace_, 20107, 20109)) return true;
  if (InRange(mountRace_, 20114, 20118)) return ridingGrade_ > 0 || ridingLevel_ >= 20;
  return false;
}

bool WarriorStrike::IsCostumeMount(int race) { return InRange(race, 20114, 20118); }

// Null has two meanings for TryAttack: on foot it selects the plain attack by trigger, on a mount
// it forbids attacking. The mounted combo also requires a sword in hand.
const SwordCombatData* WarriorStrike::CurrentCombo() const {
  if (!ridingPony_) return sword_.Get();
  return sword_ && mountedSword_ && CanFightMounted() ? mountedSword_.Get() : nullptr;
}

// The order is the priority: a mount hides the rod, and the rod hides the sword.
std::string_view WarriorStrike::IdleState() const {
  if (ridingPony_) return HorseLocomotionState;
  if (fishingRod_) return FishingLocomotionState;
  return sword_ ? SwordLocomotionState : LocomotionState;
}

// ---- basic attack and combos --------------------------------------------------------------------------------------

int WarriorStrike::SwingStates() const {
  return ridingPony_ ? SwordCombatData::MountedSwings : SwordCombatData::GroundSwings;
}

int32_t WarriorStrike::SwingState(int swing) const {
  // An index outside the current set gives 0 in place of a state hash. The set changes with
  // mounting, so the same index means another state on a mount.
  if (swing < 0 || swing >= SwingStates()) return 0;
  return ridingPony_ ? Names().mountedStates[static_cast<size_t>(swing)] : Names().swordStates[static_cast<size_t>(swing)];
}

bool WarriorStrike::TryAttack(ContactTest onContact) {
  if (attacking_ || fishingRod_) return false;
  const SwordCombatData* combo = CurrentCombo();
  if (ridingPony_ && combo == nullptr) return false;
  Platform::Animator* animator = animator_.Get();
  if (animator == nullptr) return false;
  // A combo needs at least one swing in its data and the first swing's state in the animator; the
  // plain attack needs just its trigger parameter. All tests stand before the first change, so a
  // refused attack leaves the fields untouched.
  if (combo != nullptr ? combo->combo.empty() || !animator->HasState(kBaseLayer, SwingState(0))
                       : !animator->HasParameter(Names().attack)) {
    return false;
  }
  onlineHit_ = std::move(onContact);
  attacking_ = true;
  didHit_ = false;
  ++action_;
  if (combo != nullptr) {
    StartSwing(0);
  } else {
    animator->SetTrigger(Names().attack);
  }
  return true;
}

void WarriorStrike::StartSwing(int swing) {
  combo_ = swing;
  comboQueued_ = false;
  // Cleared per swing, so each swing of a combo can land its own hit.
  didHit_ = false;
  FadeTo(SwingState(swing));
}

void WarriorStrike::ContinueSwordCombo() {
  const SwordCombatData* combo = CurrentCombo();
  const Platform::Animator* animator = animator_.Get();
  if (combo == nullptr || animator == nullptr || combo_ < 0) return;
  // The shorter of the data's list and the animator's set of states limits the combo, and the last
  // swing cannot be continued.
  const int swings = std::min(static_cast<int>(combo->combo.size()), SwingStates());
  if (combo_ + 1 >= swings) return;
  const int32_t state = SwingState(combo_);
  Platform::AnimatorStateInfo info;
  // While a swing fades in it is still the next state, and later it is the current one. If it is
  // neither, its time cannot be read and the input is ignored.
  if (animator->IsInTransition(kBaseLayer) && animator->NextState(kBaseLayer).fullPathHash == state) {
    info = animator->NextState(kBaseLayer);
  } else if (animator->CurrentState(kBaseLayer).fullPathHash == state) {
    info = animator->CurrentState(kBaseLayer);
  } else {
    return;
  }
  const SwordCombatData::Motion& motion = combo->combo[static_cast<size_t>(combo_)];
  // Normalized time multiplied by the duration gives seconds. With duration 1, preInput 0.2,
  // directInput 0.5 and inputLimit 0.8, input at 0.3 is queued, at 0.6 it starts the next swing at
  // once, and at 0.1 or 0.9 it is ignored.
  const float t = info.normalizedTime * motion.duration;
  if (t < motion.preInput || t > motion.inputLimit) return;
  comboQueued_ = true;
  if (t >= motion.directInput) StartSwing(combo_ + 1);
}

// Starts the swing that ContinueSwordCombo queued too early for a direct start. The event of a
// swing already left behind carries another index and is dropped.
void WarriorStrike::SwordComboLink(int swing) {
  const SwordCombatData* combo = CurrentCombo();
  if (combo == nullptr || swing != combo_ || !comboQueued_) return;
  if (swing + 1 >= std::min(static_cast<int>(combo->combo.size()), SwingStates())) return;
  StartSwing(swing + 1);
}

void WarriorStrike::SwordSwingFinished(int swing) {
  // A swing that is fading out can still send its end event after the next one has begun; without
  // the index test it would cut the combo short.
  if (combo_ < 0 || swing != combo_) return;
  FinishStrike();
  FadeTo(IdleState());
}

// Counts events for online contact tests only, and none after the current swing has hit. Comparing
// the state also drops events from a swing that is still fading out.
bool WarriorStrike::SwingEventCounts(const Platform::AnimationEvent& event) const {
  return attacking_ && combo_ >= 0 && onlineHit_ && !didHit_ && CurrentCombo() != nullptr &&
         event.animatorState.fullPathHash == SwingState(combo_);
}

void WarriorStrike::Report(Platform::Vec3 from, Platform::Vec3 to) {
  const Platform::Ref<WarriorStrike> self(this);
  const uint64_t action = action_;
  // Copied because the test may end the strike, and FinishStrike clears onlineHit_ while the
  // function would still be running.
  const ContactTest test = onlineHit_;
  const bool hit = test(from, to);
  // If the test ended or replaced the action, its result must not mark the next one as having hit.
  if (StillRuns(self, action)) didHit_ = hit;
}

void WarriorStrike::SwordSample(const Platform::AnimationEvent& event) {
  if (!SwingEventCounts(event)) return;
  const auto& hits = CurrentCombo()->combo[static_cast<size_t>(combo_)].hits;
  const int index = event.IntParameter();
  // The index comes from the animation clip and the hits from the combo data, so the two may
  // disagree.
  if (index < 0 || static_cast<size_t>(index) >= hits.size()) return;
  const Platform::SceneObject& actor = Actor();
  Report(actor.TransformPoint(hits[static_cast<size_t>(index)].grip),
         actor.TransformPoint(hits[static_cast<size_t>(index)].tip));
}

void WarriorStrike::RangedRelease(const Platform::AnimationEvent& event) {
  if (!SwingEventCounts(event)) return;
  const Platform::Vec3 at = Actor().Position();
  // A release has no blade path, so both ends of the tested segment are the actor's position.
  Report(at, at);
}

void WarriorStrike::StrikeSample(int sample) {
  if (!attacking_ || didHit_) return;
  if (sample < 0 || static_cast<size_t>(sample) >= samples_.size()) return;
  const Platform::SceneObject& actor = Actor();
  const Platform::Vec3 point = actor.TransformPoint(samples_[static_cast<size_t>(sample)]);
  if (onlineHit_) {
    // The segment runs from the previous sample to this one, which covers the gap between two
    // events. Sample 0 has no predecessor and tests a single point.
    Report(actor.TransformPoint(samples_[static_cast<size_t>(std::max(sample - 1, 0))]), point);
    return;
  }
  StrikePractice(point);
}

void WarriorStrike::StrikePractice(Platform::Vec3 point) {
  PracticeTarget* target = target_.Get();
  if (target == nullptr || !target->ContainsStrike(point, PracticeReach)) return;
  const auto hit = Platform::PhysicsWorld::Active().Linecast(
      Actor().Position() + SightOffset, point, ~Platform::LayerMask::Of(SightIgnoredLayer), Platform::Triggers::Ignore);
  // Anything between the actor and the strike point blocks the hit unless it belongs to the target
  // itself. A hit without a collider blocks as well.
  if (hit && (hit->collider == nullptr || !Below(&hit->collider->Object(), target->Object()))) return;
  didHit_ = true;
  target->RegisterHit();
}

void WarriorStrike::FinishStrike(const Platform::AnimationEvent* event) {
  if (event != nullptr) {
    // Emotions and skills end by the clock and combos by SwordSwingFinished, so an event may end
    // only a plain attack, and only when it comes from that attack's state.
    if (emotionRunning_ || variant_ != nullptr || combo_ >= 0) return;
    if (event->animatorState.fullPathHash != Names().basicAttack) return;
  }
  attacking_ = false;
  onlineHit_ = nullptr;
  comboQueued_ = false;
  combo_ = -1;
  variant_ = nullptr;
  skillData_ = {};
  skillEvent_ = nullptr;
  movingSkill_ = false;
  emotionRunning_ = false;
  emotionUntil_ = 0;
  // Raised at the end too, so a callback that merely stops the action is noticed even if nothing
  // new starts.
  ++action_;
}

void WarriorStrike::Halt() {
  FinishStrike();
  if (Platform::Animator* animator = animator_.Get()) {
    // A trigger not yet consumed would otherwise start an attack after the halt.
    animator->ResetTrigger(Names().attack);
    animator->SetFloat(Names().speed, 0);
  }
}

void WarriorStrike::CancelStrike() {
  Halt();
  didHit_ = false;
  // The idle state follows the present equipment and mount, so setters must change their fields
  // before they cancel.
  FadeTo(IdleState());
}

void WarriorStrike::ResetStrike() {
  CancelStrike();
  if (PracticeTarget* target = target_.Get()) target->ResetHits();
}

// ---- skills -------------------------------------------------------------------------------------------------------

bool WarriorStrike::TrySkill(Platform::AssetRef<WarriorSkillData> data, const WarriorSkillData::Skill& definition,
                             const WarriorSkillData::Variant* variant, SkillEventCallback callback) {
  if (variant == nullptr) return false;
  // A mounted skill names its state in the variant; the others derive it from the id, so their
  // grades share one state.
  const std::string state =
      std::string(StatePrefix) + (definition.mounted ? variant->state : WarriorSkillData::Skill::State(definition.id));
  if (attacking_) return false;
  if (!definition.mounted && ridingPony_) return false;
  // Being able to fight on the mount is not enough here; the stricter military rule applies.
  if (definition.mounted && !MilitaryMounted()) return false;
  if (!Has(state)) return false;

  if (!definition.mounted && !definition.variants.empty()) {
    const Platform::AssetRef<Platform::AnimationClip>& base = definition.variants.front().clip;
    // The shared state plays the clip of the first variant, so the chosen variant's clip is put in
    // its place. Before an override controller exists, the base clip needs no swap. Once there is
    // one, even the base clip is set again, because an earlier cast may have left another grade's
    // clip there.
    if (base.Get() != nullptr && (gradeClips_ || variant->clip.Get() != base.Get())) {
      PrepareMotionOverrides();
      Override(base, variant->clip);
    }
  }
  // The variant lies inside this data, so holding the reference keeps variant_ valid while the
  // skill runs.
  skillData_ = std::move(data);
  variant_ = variant;
  skillEvent_ = std::move(callback);
  movingSkill_ = definition.moving;
  skillStarted_ = Now();
  nextSkillEvent_ = 0;
  nextSkillSound_ = 0;
  attacking_ = true;
  ++action_;
  FadeTo(state);
  return true;
}

void WarriorStrike::Update() {
  // Emotions are ended here by time, with no animation event involved.
  if (emotionRunning_ && Now() >= emotionUntil_) FinishStrike();
  if (variant_ != nullptr) TickSkill();
}

void WarriorStrike::TickSkill() {
  const Platform::Ref<WarriorStrike> self(this);
  const uint64_t action = action_;
  // Held for the whole tick: a callback that ends the skill drops the driver's own reference.
  const Platform::AssetRef<WarriorSkillData> data = skillData_;
  const WarriorSkillData::Variant& variant = *variant_;
  const double t = Now() - skillStarted_;
  // A long frame can pass several times at once, and the loop then plays every sound that has come
  // due.
  while (nextSkillSound_ < variant.sounds.size() && variant.sounds[nextSkillSound_].time <= t) {
    const WarriorSkillData::Sound& sound = variant.sounds[nextSkillSound_++];
    if (OriginalMapAudio* audio = OriginalMapAudio::Instance()) audio->Play(sound.sound, Actor().Position(), true, true);
  }
  while (nextSkillEvent_ < variant.events.size() && variant.events[nextSkillEvent_].time <= t) {
    // The position advances before the callback runs, so the same event cannot be raised twice.
    const WarriorSkillData::Event& event = variant.events[nextSkillEvent_++];
    if (event.kind == SkillEffectKind && data.Get() != nullptr) SpawnEffect(*data, event);
    if (!skillEvent_) continue;
    // A copy keeps the function alive if the callback ends the skill and thereby clears
    // skillEvent_.
    const SkillEventCallback callback = skillEvent_;
    callback(event);
    // After a change of action the positions and the start time belong to another action or to
    // none, so this tick must stop.
    if (!StillRuns(self, action)) return;
  }
  // Tested after the events, so that one timed exactly at the end is still raised.
  if (t >= variant.duration) FinishStrike();
}

void WarriorStrike::SpawnEffect(const WarriorSkillData& data, const WarriorSkillData::Event& event) {
  const Platform::AssetRef<Platform::Template> effect = data.EffectTemplate(event.effect);
  if (!effect) return;
  Platform::SceneObject* parent = event.bone.empty() ? nullptr : Object().FindDescendant(event.bone);
  // An event without a bone, or with one the model lacks, is placed relative to the actor.
  Platform::SceneObject& anchor = parent != nullptr ? *parent : Actor();
  // The position is taken in the anchor's space but the rotation from the actor, so a turned bone
  // does not tilt the effect. Without follow the effect stays where it was spawned.
  effect->Instantiate(Object().Manager().ActiveScene(), event.follow ? &anchor : nullptr,
                      anchor.TransformPoint(event.position), Actor().Rotation());
}

// ---- emotions -----------------------------------------------------------------------------------------------------

bool WarriorStrike::TryEmotion(std::string_view command) {
  for (const CharacterEmotions::Entry& entry : CharacterEmotions::Entries()) {
    if (entry.command == command) return TryEmotionMotion(command, entry.motion);
  }
  return false;
}

bool WarriorStrike::TryEmotionMotion(std::string_view command, std::string_view motion) {
  if (attacking_ || ridingPony_) return false;
  const Platform::Animator* animator = animator_.Get();
  const std::string state = std::string(StatePrefix) + CharacterEmotions::State(command);
  if (animator == nullptr || !Has(state) || !animator->Controller()) return false;
  // The clip is needed for its length, which sets the end of the emotion, so a motion missing from
  // the controller is refused even when the state exists.
  const Platform::AnimationClip* clip = animator->Controller()->FindClip(motion);
  if (clip == nullptr) return false;
  // An emotion occupies the same flag as an attack, so attacks and skills are refused until it
  // ends.
  attacking_ = true;
  emotionRunning_ = true;
  emotionUntil_ = Now() + clip->Length();
  ++action_;
  FadeTo(state);
  return true;
}

// ---- equipment and states -------------------------------------------------------------------------------------------

void WarriorStrike::SetSword(Platform::AssetRef<SwordCombatData> combo) {
  if (combo.Get() == sword_.Get()) return;
  sword_ = std::move(combo);
  if (Platform::Animator* animator = animator_.Get()) animator->SetBool(Names().swordEquipped, sword_.Get() != nullptr);
  // A swing would go on with an index into the old combo, so it is cancelled, as is an emotion. A
  // running skill does not use the combo and continues.
  if (attacking_ && variant_ == nullptr) CancelStrike();
}

// Overrides are keyed by the base controller's clips. If the controller already replaced A with B,
// a request to replace B must be filed under A, or it would have no effect. A clip without an
// entry is its own key.
Platform::AssetRef<Platform::AnimationClip> WarriorStrike::OriginalOf(
    const Platform::AssetRef<Platform::AnimationClip>& clip) const {
  for (const auto& [replacement, original] : originalSkillKeys_) {
    if (replacement == clip.Get()) return original;
  }
  return clip;
}

void WarriorStrike::Override(const Platform::AssetRef<Platform::AnimationClip>& clip,
                             Platform::AssetRef<Platform::AnimationClip> replacement) {
  if (!gradeClips_ || clip.Get() == nullptr) return;
  const Platform::AssetRef<Platform::AnimationClip> key = OriginalOf(clip);
  gradeClips_->SetOverride(*key, std::move(replacement));
}

void WarriorStrike::SetClassWeapon(const PlayableWarriorProfile::WeaponMotion* motion,
                                   Platform::AssetRef<SwordCombatData> ground,
                                   Platform::AssetRef<SwordCombatData> mounted, std::string_view profile) {
  const auto same = [&] {
    // With a motion missing on either side, the two are the same only if both are missing.
    if (motion == nullptr || !hasWeaponMotion_) return motion == nullptr && !hasWeaponMotion_;
    return motion->kind == weaponMotion_.kind && motion->baseClips == weaponMotion_.baseClips &&
           motion->clips == weaponMotion_.clips;
  };
  if (!same()) {
    PrepareMotionOverrides();
    if (hasWeaponMotion_) {
      // Setting each base clip back to itself first removes the old weapon's motions, including
      // those the new weapon does not replace.
      for (const auto& clip : weaponMotion_.baseClips) Override(clip, clip);
    }
    if (motion != nullptr) {
      const size_t count = std::min(motion->baseClips.size(), motion->clips.size());
      if (motion->baseClips.size() != motion->clips.size()) {
        Platform::Log::Warning(fmt::format("Weapon motion {} of {} lists {} base clips and {} clips; the first {} are swapped.",
                                 motion->kind, profile.empty() ? std::string_view("an unnamed profile") : profile,
                                 motion->baseClips.size(), motion->clips.size(), count));
      }
      for (size_t i = 0; i < count; ++i) Override(motion->baseClips[i], motion->clips[i]);
      weaponMotion_ = *motion;
    } else {
      weaponMotion_ = {};
    }
    hasWeaponMotion_ = motion != nullptr;
  }
  // The combos are updated even when the clips are unchanged. The motion's own combo data takes
  // precedence over the data passed in.
  mountedSword_ = motion != nullptr && motion->mounted.Get() != nullptr ? motion->mounted : std::move(mounted);
  SetSword(motion != nullptr && motion->ground.Get() != nullptr ? motion->ground : std::move(ground));
}

void WarriorStrike::PrepareMotionOverrides() {
  Platform::Animator* animator = animator_.Get();
  // Made once and then reused. Without an animator or controller nothing is made, and Override
  // does nothing until a later call succeeds.
  if (gradeClips_ || animator == nullptr || animator->Controller().Get() == nullptr) return;
  originalController_ = animator->Controller();
  const auto* already = dynamic_cast<const Platform::AnimatorOverrideController*>(originalController_.Get());
  std::shared_ptr<Platform::AnimatorOverrideController> made;
  if (already != nullptr) {
    // An existing override controller is copied onto its base instead of being wrapped or changed,
    // so others that use it are unaffected.
    made = std::make_shared<Platform::AnimatorOverrideController>(already->Base());
    for (const auto& [original, replacement] : already->Overrides()) {
      made->SetOverride(*original, replacement);
      // Remembers which base clip stands behind each replacement, for the lookup in OriginalOf.
      originalSkillKeys_.emplace_back(replacement.Get(), original);
    }
  } else {
    made = std::make_shared<Platform::AnimatorOverrideController>(originalController_);
  }
  gradeClips_ = Platform::AssetRef<Platform::AnimatorOverrideController>(made);
  animator->ReplaceController(Platform::AssetRef<Platform::AnimatorController>(gradeClips_));
}

bool WarriorStrike::SetPony(int race) {
  // An unchanged race succeeds without cancelling a running action.
  if (race == mountRace_) return true;
  if (race != 0 && !Has(HorseLocomotionState)) return false;
  mountRace_ = race;
  ridingPony_ = race != 0;
  // Decided by race alone, because SetRidingSkill may raise the grade or level later; CurrentCombo
  // applies those conditions at each use.
  const bool fighting = InRange(race, 20104, 20109) || InRange(race, 20114, 20118);
  if (fighting && !mountedSword_ && !mountedLoadTried_ && animator_.Get() != nullptr &&
      animator_->HasState(kBaseLayer, Names().mountedStates[0])) {
    // Marked before loading, so a failed load is not repeated at every mounting.
    mountedLoadTried_ = true;
    mountedSword_ = SwordCombatData::Load(SwordCombatData::MountedResourceName);
  }
  // For a dead character the cancel would fade from the death pose to an idle state.
  if (!dead_) CancelStrike();
  return true;
}

void WarriorStrike::SetRidingSkill(int grade, int level) {
  ridingGrade_ = grade;
  ridingLevel_ = level;
}

void WarriorStrike::SetFishingRod(bool held) {
  if (held == fishingRod_) return;
  fishingRod_ = held;
  if (Platform::Animator* animator = animator_.Get()) animator->SetBool(Names().fishingRod, held);
  CancelStrike();
}

void WarriorStrike::PlayFishing(std::string_view motion) {
  // Halts without the fade to idle, since the fishing state follows directly.
  Halt();
  FadeTo(std::string(FishingPrefix) + std::string(motion));
}

void WarriorStrike::SetMining(bool mining) {
  // Only the start of mining interrupts an action; ending it just lowers the flag.
  if (mining) CancelStrike();
  if (Platform::Animator* animator = animator_.Get()) animator->SetBool(Names().mining, mining);
}

void WarriorStrike::SetDead(bool dead) {
  dead_ = dead;
  // The cancel comes first, so that its fade to idle is overridden by the direct jump to the dead
  // state. On revival the cancel alone brings the model back to idle.
  CancelStrike();
  Platform::Animator* animator = animator_.Get();
  if (dead && animator != nullptr && animator->HasState(kBaseLayer, Names().dead)) {
    animator->Play(Names().dead, kBaseLayer);
  }
}

void WarriorStrike::SetSpeed(float speed, float step) {
  // Damping smooths the change between speeds over several frames, whereas Halt sets 0 at once.
  if (Platform::Animator* animator = animator_.Get()) animator->SetFloat(Names().speed, speed, SpeedDamping, step);
}

}  // namespace Kelvox::World
