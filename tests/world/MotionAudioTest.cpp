/*
 * Checks when a character's motion sounds are heard, along two separate paths. BeginMotion reads a
 * clip's events itself and plays those at the very start, while later events arrive through
 * SendAnimationEvent and must pass a filter. Playing needs a living map audio, and what was heard
 * is counted in the audio journal with Plays. The fixture builds the character from a template
 * whose states use a silent clip, so each sound comes from a call made by the test.
 */
#include <gtest/gtest.h>

#include "content/PatchContent.h"
#include "platform/animation/AnimationEvent.h"
#include "platform/animation/Animator.h"
#include "platform/assets/Template.h"
#include "world/MapAudioFixture.h"
#include "world/OriginalMotionAudio.h"
#include "world/WorldTypes.h"

namespace Kelvox::World {
namespace {

using Platform::AnimationEvent;
using Platform::Animator;
using nlohmann::json;

// The function name decides who receives the event; passing another one, such as "Footstep", gives
// an event the motion audio must leave alone.
json SoundEvent(double time, const char* key, const char* function = "OriginalSound") {
  return {{"time", time}, {"function", function}, {"stringParameter", key}};
}

class MotionAudioTest : public Testing::MapAudioFixture {
 protected:
  MotionAudioTest() {
    // Set before StartAudio so that the clips, the animator and the template are available when
    // they are loaded below.
    extraContent = [](Platform::PackWriter& w) {
      // Four events separate the rules for starting sounds: times 0 and 0.00005 both count as the
      // start, 0.5 does not, and the last has time 0 but the wrong function. Keys are written in
      // mixed case, yet "Sound/Hit.wav" is counted as "Audio/hit".
      w.AddJson("Clips/walk", "clip",
                {{"length", 1},
                 {"events", json::array({SoundEvent(0.5, "sound/spin.wav"), SoundEvent(0, "Sound/Hit.wav"),
                                         SoundEvent(0.00005, "sound/crit.wav"),
                                         SoundEvent(0, "sound/fire.wav", "Footstep")})}});
      // The states play a clip without events: the tests send the events themselves.
      w.AddJson("Clips/still", "clip", {{"length", 1}});
      const json states = json::array({json{{"name", "Idle"}, {"clip", "Clips/still"}},
                                       json{{"name", "Run"}, {"clip", "Clips/still"}}});
      w.AddJson("Animators/hero", "animator",
                {{"layers", json::array({json{{"name", "Base Layer"}, {"states", states}}})}});
      w.AddJson("Templates/hero", "template",
                {{"name", "Hero"},
                 {"components",
                  {{{"type", "Animator"}, {"fields", {{"controller", "Animators/hero"}}}},
                   {{"type", "OriginalMotionAudio"}, {"fields", {{"localPlayer", true}}}}}}});
    };
    StartAudio();
    // The template names OriginalMotionAudio by a string, so the type is registered before the
    // template is instantiated.
    WorldTypes::Register();
    const auto hero = Network::PatchContent::Load<Platform::Template>("Templates/hero");
    EXPECT_TRUE(hero);
    character = &hero->Instantiate(Scenes().ActiveScene(), nullptr, {2, 0, 2}, {});
    Frames(1);
    // A missing component gives a null pointer here, which is why the tests assert on it before
    // use.
    motion = character->GetComponent<OriginalMotionAudio>();
    animator = character->GetComponent<Animator>();
  }

  // Builds an event as if a playing animator state had sent it; the state and the blend weight are
  // what the filter decides by. The time of 0.2 keeps it apart from the start sounds.
  AnimationEvent FromAnimator(Platform::AnimatorStateInfo state, float weight, const char* key) {
    AnimationEvent event;
    event.definition = {0.2f, "OriginalSound", 0, 0, key};
    event.animatorState = state;
    event.animatorClipWeight = weight;
    return event;
  }
  // A legacy event carries no state or weight, only the clip's name, which is compared with the
  // active motion.
  static AnimationEvent FromLegacy(const char* clip, const char* key) {
    AnimationEvent event;
    event.definition = {0.2f, "OriginalSound", 0, 0, key};
    event.origin = AnimationEvent::Origin::Legacy;
    event.legacyClip = clip;
    return event;
  }

  Platform::SceneObject* character = nullptr;
  OriginalMotionAudio* motion = nullptr;
  Animator* animator = nullptr;
};

TEST_F(MotionAudioTest, BeginningAMotionPlaysItsStartSoundsWithTheCharactersLimits) {
  ASSERT_TRUE(motion && animator);
  EXPECT_TRUE(motion->LocalPlayer()) << "the template's field";
  const auto clip = Network::PatchContent::Load<Platform::AnimationClip>("Clips/walk");
  // The template made this the local player, who has no rate limit, so the flag is cleared first
  // to let the limit act.
  motion->SetLocalPlayer(false);
  motion->BeginMotion(clip.Get(), "walk");
  EXPECT_EQ(motion->ActiveMotion(), "walk");
  EXPECT_EQ(Plays("Audio/hit"), 1u);
  EXPECT_EQ(Plays("Audio/crit"), 1u);
  EXPECT_EQ(Plays("Audio/fire"), 0u) << "only OriginalSound events";
  EXPECT_EQ(Plays("Audio/spin"), 0u) << "only events at the very start";
  // The position equals the point where the character was instantiated, and a spatial blend of 1
  // means fully positional sound.
  EXPECT_EQ(Audio().Journal().back().position, (Platform::Vec3{2, 0, 2}));
  EXPECT_EQ(Audio().Journal().back().spatialBlend, 1);

  // No frame runs between the calls, so the repeat comes at the same moment. The count of hits
  // goes 1, 1 and then 2 once the character is local.
  motion->BeginMotion(clip.Get(), "walk");
  EXPECT_EQ(Plays("Audio/hit"), 1u) << "another character's sounds are rate-limited";
  motion->SetLocalPlayer(true);
  motion->BeginMotion(clip.Get(), "walk");
  EXPECT_EQ(Plays("Audio/hit"), 2u) << "the local player's are not";
  // A null clip is allowed: it has no sounds to play, but the motion's name still changes.
  motion->BeginMotion(nullptr, "idle");
  EXPECT_EQ(motion->ActiveMotion(), "idle");
}

TEST_F(MotionAudioTest, ClipEventsPassTheTransitionAndWeightFilter) {
  ASSERT_TRUE(motion && animator);
  const Platform::AnimatorStateInfo idle = animator->CurrentState(0);
  ASSERT_TRUE(idle.IsName("Idle"));
  // A running total of the plays expected so far. The character stays the local player in this
  // test, so the same sound can repeat at once without the rate limit hiding a result.
  size_t heard = 0;
  const auto expectHeard = [&](const AnimationEvent& event, bool expected, const char* why) {
    // The receiver runs even for an event that stays silent, so the filtering happens inside it
    // and a return of 1 does not mean that a sound played.
    const size_t ran = character->SendAnimationEvent(event);
    EXPECT_EQ(ran, 1u) << "the receiver is bound by its event name";
    if (expected) ++heard;
    EXPECT_EQ(Plays("Audio/hit"), heard) << why;
  };
  expectHeard(FromAnimator(idle, 0.4f, "Sound/Hit.wav"), false, "below half the blend weight");
  // The limit is inclusive: 0.4 is silent and 0.5 is heard.
  expectHeard(FromAnimator(idle, 0.5f, "Sound/Hit.wav"), true, "half the blend weight");

  animator->CrossFadeInFixedTime(Animator::StringToHash("Run"), 0.25f);
  ASSERT_TRUE(animator->IsInTransition(0));
  // Read while the transition is running, since that is when the animator has a next state. During
  // it the state decides and the weight does not: idle at full weight is silent, run at 0.1 is
  // heard.
  const Platform::AnimatorStateInfo run = animator->NextState(0);
  expectHeard(FromAnimator(idle, 1, "Sound/Hit.wav"), false, "the state being left, during a transition");
  expectHeard(FromAnimator(run, 0.1f, "Sound/Hit.wav"), true, "the state being entered, whatever its weight");
  // Long enough to outlast the 0.25 s cross-fade, as the assertion confirms. The same event that
  // was heard a moment ago is now refused for its weight.
  Frames(18);
  ASSERT_FALSE(animator->IsInTransition(0));
  expectHeard(FromAnimator(run, 0.1f, "Sound/Hit.wav"), false, "after the transition the weight counts again");

  motion->SetActiveMotion("walk");
  expectHeard(FromLegacy("run", "Sound/Hit.wav"), false, "a legacy clip other than the active motion");
  expectHeard(FromLegacy("walk", "Sound/Hit.wav"), true, "the active motion");
  motion->SetActiveMotion("");
  expectHeard(FromLegacy("run", "Sound/Hit.wav"), true, "no active motion: any legacy clip");
}

TEST_F(MotionAudioTest, NothingPlaysWithoutAMapAudio) {
  ASSERT_TRUE(motion);
  mapAudio->Object().Destroy();
  // The frame lets the destruction take effect, and clearing the journal afterwards limits the
  // count to the two attempts below, one for each path.
  Frames(1);
  Audio().ClearJournal();
  motion->BeginMotion(Network::PatchContent::Load<Platform::AnimationClip>("Clips/walk").Get(), "walk");
  character->SendAnimationEvent(FromLegacy("walk", "Sound/Hit.wav"));
  EXPECT_EQ(Audio().PlayCount(), 0u);
}

}  // namespace
}  // namespace Kelvox::World
