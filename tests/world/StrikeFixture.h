/*
 * Writes a small animated warrior into a content pack and then builds a player in the scene that
 * uses it. AdoptRig has to run before MakeStrike, because MakeStrike loads its animator controller
 * from the adopted content. MakeStrike fills the pointers at the bottom of the class, and At,
 * Current and Entering go through animator_, so they need it to have run. States, clips, combo
 * data and sounds refer to each other by name across the JSON, so a rename has to be made at both
 * ends.
 */
#pragma once
// The world fixture with a warrior rig in the core pack: the contract's states and parameters, clips with the
// receivers' events, the ground and mounted combos, skill data with a timed variant, and the sounds it names.
// A player object carries the model (animator and strike driver) as a child.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/animation/AnimationEvent.h"
#include "platform/animation/Animator.h"
#include "platform/scene/SceneObject.h"
#include "world/OriginalAudioData.h"
#include "world/OriginalMapAudio.h"
#include "world/SwordCombatData.h"
#include "world/WarriorSkillData.h"
#include "world/WarriorStrike.h"
#include "world/WorldFixture.h"

namespace Kelvox::World::Testing {

class StrikeFixture : public WorldFixture {
 protected:
  static constexpr const char* kRig = "rig/warrior";
  static int32_t H(std::string_view name) { return Platform::Animator::StringToHash(name); }

  static json Event(double time, const char* function, int parameter = 0) {
    return {{"time", time}, {"function", function}, {"intParameter", parameter}};
  }
  static json State(const std::string& name, const std::string& clip) { return {{"name", name}, {"clip", clip}}; }
  // The three input times rise within the swing's duration of 1.0, which equals the length of the
  // swing clips. The single hit is a segment of length 1, from z = 0.2 to z = 1.2 at height 1.
  static json Swing() {
    return {{"duration", 1.0}, {"preInput", 0.2}, {"directInput", 0.5}, {"inputLimit", 0.8},
            {"hits", json::array({{{"grip", {0, 1, 0.2}}, {"tip", {0, 1, 1.2}}}})}};
  }
  static json Combo(int swings) {
    // Starting from an explicit array makes Combo(0) an empty list; a default-constructed json
    // would be null.
    json combo = json::array();
    for (int i = 0; i < swings; ++i) combo.push_back(Swing());
    return {{"combo", combo}};
  }
  // The skill data: skill 7 on foot (a base variant and a timed one), skill 8 mounted.
  static json Skills() {
    // The duration of 0.4 is a fifth of the clip's length of 2.0, so a test can tell which of the
    // two was used. The second event's time, 0.5, lies beyond that duration, and both sounds are
    // due at the same time, 0.
    const json timed = {{"clip", "clip/skill-grade"},
                        {"duration", 0.4},
                        {"events", json::array({{{"kind", 1}, {"time", 0.0}, {"effect", "fx/spark"},
                                                 {"bone", "Hand"}, {"position", {0, 0, 1}}},
                                                {{"kind", 0}, {"time", 0.5}}})},
                        {"sounds", json::array({{{"time", 0.0}, {"sound", "sound/first.wav"}},
                                                {{"time", 0.0}, {"sound", "sound/second.wav"}}})}};
    // The base variant names the clip that the state "Warrior Skill 7" already plays, while the
    // timed one names a clip that no state of the rig refers to. Skill 8 names a state instead of
    // a clip, so that state has to exist in the rig.
    return {{"skills", json::array({{{"id", 7}, {"moving", true},
                                     {"variants", json::array({{{"clip", "clip/skill-base"}, {"duration", 1.0}},
                                                               timed})}},
                                    {{"id", 8}, {"mounted", true},
                                     {"variants", json::array({{{"state", "Mounted Strike"}, {"duration", 0.5}}})}}})},
            {"effects", json::array({{{"name", "fx/spark"}, {"template", "fx/spark"}}})}};
  }

  // Everything but the entries `skip` names, and what `extra` adds.
  void AdoptRig(const std::vector<std::string>& skip = {}, const std::string& file = "core.pack",
                const std::function<void(Platform::PackWriter&)>& extra = {}) {
    // Only "horse" and "mounted" are looked up below; any other name in `skip` has no effect.
    // Skipping "horse" removes the state but still writes its clip, and skipping "mounted" removes
    // the combo data but leaves the mounted states.
    const auto wanted = [&](const std::string& name) { return std::ranges::find(skip, name) == skip.end(); };
    AdoptCore([&](Platform::PackWriter& w) {
      const auto clip = [&](const std::string& name, double length, bool loop, json events = json::array()) {
        w.AddJson(name, "clip", {{"length", length}, {"loop", loop}, {"events", std::move(events)}});
      };
      for (const char* name : {"clip/locomotion", "clip/sword-locomotion", "clip/horse-locomotion",
                               "clip/fishing-locomotion"}) {
        clip(name, 1.0, true);
      }
      // The finishing event sits exactly on the clip's end at 0.6, so it depends on the animator
      // still sending an event at the last moment.
      clip("clip/basic", 0.6, false, json::array({Event(0.2, "StrikeSample", 0), Event(0.6, "FinishStrike")}));
      for (int i = 0; i < 4; ++i) {
        // SwordSample passes 0 in each swing, matching the one hit Swing() defines, while the link
        // and finish events pass the swing's own index. The link at 0.6 falls between directInput
        // 0.5 and inputLimit 0.8.
        clip("clip/swing" + std::to_string(i), 1.0, false,
             json::array({Event(0.3, "SwordSample", 0), Event(0.35, "SwordSample", 0),
                          Event(0.6, "SwordComboLink", i), Event(0.95, "SwordSwingFinished", i)}));
      }
      clip("clip/dead", 1.0, false);
      clip("clip/skill-base", 1.0, false);
      clip("clip/skill-grade", 2.0, false);
      clip("dance_1", 0.8, false);
      clip("slap_hit", 0.8, false);
      clip("clip/cast", 1.0, false);
      // A state's name and its clip's name are independent: "Warrior Emotion dance1" plays
      // "dance_1", and "Mounted Strike" borrows the clip of "Dead".
      json states = json::array({State("Locomotion", "clip/locomotion"),
                                 State("Sword Locomotion", "clip/sword-locomotion"),
                                 State("Fishing Locomotion", "clip/fishing-locomotion"),
                                 State("Basic Attack", "clip/basic"), State("Dead", "clip/dead"),
                                 State("Warrior Skill 7", "clip/skill-base"), State("Mounted Strike", "clip/dead"),
                                 State("Warrior Emotion dance1", "dance_1"), State("Fishing cast", "clip/cast"),
                                 State("Warrior Emotion slap_hit", "slap_hit")});
      if (wanted("horse")) states.push_back(State("Horse Locomotion", "clip/horse-locomotion"));
      for (int i = 0; i < 4; ++i) states.push_back(State(SwordCombatData::ComboState(i), "clip/swing" + std::to_string(i)));
      // The mounted states reuse the first three ground swing clips, so their events carry the
      // same indices 0 to 2.
      for (int i = 0; i < 3; ++i) {
        states.push_back(State(SwordCombatData::MountedState(i), "clip/swing" + std::to_string(i)));
      }
      // Only Basic Attack has a transition of its own back to Locomotion. Skill, emotion and swing
      // states have no such way out, so apart from the Attack trigger they last until code plays
      // another state. There is one layer, which is why the helpers below ask for layer 0.
      w.AddJson(kRig, "animator",
                {{"parameters", json::array({{{"name", "Attack"}, {"type", "trigger"}},
                                             {{"name", "Speed"}, {"type", "float"}},
                                             {{"name", "SwordEquipped"}, {"type", "bool"}},
                                             {{"name", "FishingRod"}, {"type", "bool"}},
                                             {{"name", "Mining"}, {"type", "bool"}}})},
                 {"layers", json::array({{{"name", "Base Layer"},
                                          {"defaultState", "Locomotion"},
                                          {"states", states},
                                          {"transitions", json::array({{{"from", "*"},
                                                                        {"to", "Basic Attack"},
                                                                        {"trigger", "Attack"},
                                                                        {"duration", 0.1}},
                                                                       {{"from", "Basic Attack"},
                                                                        {"to", "Locomotion"},
                                                                        {"atEnd", true},
                                                                        {"duration", 0.1}}})}}})}});
      // The swing counts, four here and three for the mounted combo, have to match the numbers of
      // combo and mounted states added above.
      AddData(w, std::string(SwordCombatData::ResourceName), SwordCombatData::TypeName, Combo(4));
      if (wanted("mounted")) {
        AddData(w, std::string(SwordCombatData::MountedResourceName), SwordCombatData::TypeName, Combo(3));
      }
      AddData(w, std::string(WarriorSkillData::ResourceName), WarriorSkillData::TypeName, Skills());
      w.AddJson("fx/spark", "template", {{"name", "spark"}});
      AddClip(w, "audio/first");
      AddClip(w, "audio/second");
      // This closes the chain from skill to sound: the timed variant names "sound/first.wav", this
      // table turns that key into "audio/first", and AddClip has put that clip into the pack.
      AddData(w, std::string(OriginalAudioData::ResourceName), OriginalAudioData::TypeName,
              {{"sounds", json::array({{{"key", "sound/first.wav"}, {"clip", "audio/first"}},
                                       {{"key", "sound/second.wav"}, {"clip", "audio/second"}}})}});
      // Runs last, after the standard entries are written. The check is needed because calling an
      // empty std::function throws.
      if (extra) extra(w);
    }, file);
  }

  // The player at (10, 0, 5) turned 90° about y, its model a child with a hand bone.
  WarriorStrike& MakeStrike(std::string_view controller = kRig) {
    player_ = &AddPlayer({10, 0, 5});
    player_->SetRotation(Platform::Quat::Euler(0, 90, 0));
    model_ = &Scenes().ActiveScene().CreateObject("Model", player_);
    hand_ = &Scenes().ActiveScene().CreateObject("Hand", model_);
    // With the player turned 90°, local x points along world -z, so while the model has no offset
    // of its own the hand is at (10, 1, 4.5).
    hand_->SetLocalPosition({0.5f, 1, 0});
    animator_ = &model_->AddComponent<Platform::Animator>();
    animator_->SetController(Network::PatchContent::Load<Platform::AnimatorController>(controller));
    // The animator and its controller are in place before the driver is added, so the driver can
    // find them on this object from the start.
    strike_ = &model_->AddComponent<WarriorStrike>();
    strike_->Configure(player_, nullptr, {{0, 1, 0.5f}, {0, 1, 1}, {0, 1, 1.5f}});
    return *strike_;
  }
  void AddMapAudio() {
    Scenes().CreateObject("Map audio").AddComponent<OriginalMapAudio>();
    Frames(1);
    // A failed ASSERT only returns from this helper; the calling test carries on unless it checks
    // for the failure itself.
    ASSERT_NE(OriginalMapAudio::Instance(), nullptr);
  }

  // A clip event as the animator sends it from `state`.
  static Platform::AnimationEvent FromState(std::string_view state, int parameter = 0, const char* function = "") {
    // Only the function name, the integer parameter and the state's path hash are set; the other
    // fields keep their defaults.
    Platform::AnimationEvent event;
    event.definition.function = function;
    event.definition.intParameter = parameter;
    event.animatorState.fullPathHash = H(state);
    return event;
  }
  // Puts the base layer in `state` at `seconds` into its 1-second clip, as the frames would.
  void At(std::string_view state, float seconds) { animator_->Play(H(state), 0, seconds); }
  bool Current(std::string_view state) const { return animator_->CurrentState(0).IsName(state); }
  bool Entering(std::string_view state) const { return animator_->NextState(0).IsName(state); }
  // During a crossfade the target is still the next state and becomes the current one when the
  // fade ends. This accepts either, so a check does not depend on how far a fade such as the 0.1
  // one into Basic Attack has got.
  bool CurrentOrEntering(std::string_view state) const { return Current(state) || Entering(state); }

  // These are null until MakeStrike runs and do not own what they point to; the scene does. A
  // second MakeStrike call points them at the new player.
  Platform::SceneObject* player_ = nullptr;
  Platform::SceneObject* model_ = nullptr;
  Platform::SceneObject* hand_ = nullptr;
  Platform::Animator* animator_ = nullptr;
  WarriorStrike* strike_ = nullptr;
};

}  // namespace Kelvox::World::Testing
