/*
 * Runs an Animator with a two-state controller and checks asset loading, cross-fade timing, the
 * journal of calls and event delivery. The fixture's constructor writes and mounts the pack and
 * attaches the Animator to an object, so every test begins in Idle at time 0. The timing test
 * advances by frames and reads the state back, while the event test sends an event straight to the
 * object without playing a clip.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/animation/AnimationEvent.h"
#include "platform/animation/Animator.h"
#include "platform/assets/PackFixture.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform::Testing {
namespace {

using nlohmann::json;

class AnimatorTest : public PackFixture {
 protected:
  AnimatorTest() {
    PackWriter writer;
    writer.AddJson("Clips/idle", "clip", {{"length", 2}, {"loop", true}});
    // The later event is listed first, so the loading test can tell whether events are sorted by
    // time.
    writer.AddJson("Clips/attack", "clip",
                   {{"length", 1},
                    {"events",
                     {{{"time", 0.6}, {"function", "FinishStrike"}},
                      {{"time", 0.2}, {"function", "StrikeSample"}, {"intParameter", 1}}}}});
    writer.AddJson("Clips/nameless", "clip", {{"length", 1}, {"events", {{{"time", 0.1}}}}});
    // nlohmann-json turns a brace list made up only of pairs that begin with a string into an
    // object, so json::array states outright that this is a list.
    json states = json::array({json{{"name", "Idle"}, {"clip", "Clips/idle"}},
                               json{{"name", "Attack"}, {"clip", "Clips/attack"}, {"speed", 2}}});
    writer.AddJson("Animators/hero", "animator",
                   {{"layers", json::array({json{{"name", "Base Layer"}, {"defaultState", "Idle"}, {"states", states}}})}});
    // Both states are named A, which must make the whole controller fail to load.
    writer.AddJson("Animators/twice", "animator",
                   {{"layers", json::array({json{{"states", json::array({json{{"name", "A"}}, json{{"name", "A"}}})}}})}});
    pack = Mount(Write(writer))->Pack();
    Animator::Fields fields;
    fields.controller = pack->Load<AnimatorController>("Animators/hero");
    animator = &Get<SceneManager>().CreateObject("Hero").AddComponent<Animator>(fields);
    // A frame of zero length takes the new component through one update without moving its clock,
    // so the times in the tests count from 0.
    Frames(1, 0);
  }

  std::shared_ptr<AssetPack> pack;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ClipsAndControllersLoadWithTheirRules) {
  const auto attack = pack->Load<AnimationClip>("Clips/attack");
  ASSERT_TRUE(attack);
  ASSERT_EQ(attack->Events().size(), 2u);
  EXPECT_EQ(attack->Events()[0].function, "StrikeSample") << "events in time order";
  EXPECT_EQ(attack->Events()[0].intParameter, 1);
  EXPECT_FALSE(pack->Load<AnimationClip>("Clips/nameless")) << "an event must name its function";
  EXPECT_FALSE(pack->Load<AnimatorController>("Animators/twice")) << "a state name twice in a layer";
  EXPECT_TRUE(animator->HasState(0, Animator::StringToHash("Attack")));
  EXPECT_TRUE(animator->HasState(0, Animator::StringToHash("Base Layer.Attack")));
  // The controller has one layer, so index 1 is out of range and answers false rather than
  // failing.
  EXPECT_FALSE(animator->HasState(1, Animator::StringToHash("Attack")));
  EXPECT_FALSE(animator->HasState(0, Animator::StringToHash("Jump")));
}

TEST_F(AnimatorTest, CrossFadesReportBothStatesOnGameTimeUntilTheyEnd) {
  // 0.5 s of the 2 s Idle clip gives the normalized time 0.25 checked below.
  Frames(5, 0.1);
  AnimatorStateInfo idle = animator->CurrentState(0);
  EXPECT_TRUE(idle.IsName("Idle"));
  EXPECT_TRUE(idle.IsName("Base Layer.Idle"));
  EXPECT_NEAR(idle.normalizedTime, 0.25, 1e-5);
  EXPECT_TRUE(idle.loop);
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_FALSE(animator->NextState(0).Valid());

  // At half speed a 0.1 s frame is 0.05 s of game time. That is half of the 0.1 s fade, and at the
  // state's speed of 2 it moves the 1 s Attack clip by 0.1.
  Get<FrameTime>().SetTimeScale(0.5f);
  animator->CrossFadeInFixedTime(Animator::StringToHash("Attack"), 0.1f);
  EXPECT_TRUE(animator->IsInTransition(0));
  EXPECT_TRUE(animator->NextState(0).IsName("Attack"));
  EXPECT_TRUE(animator->CurrentState(0).IsName("Idle")) << "the state being left stays current";
  Frames(1, 0.1);
  EXPECT_TRUE(animator->IsInTransition(0)) << "0.05 s of game time";
  EXPECT_NEAR(animator->TransitionProgress(0), 0.5, 1e-5);
  EXPECT_NEAR(animator->NextState(0).normalizedTime, 0.1, 1e-5) << "the state's speed counts";
  // The second frame brings the fade to exactly its 0.1 s, which counts as ended.
  Frames(1, 0.1);
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_TRUE(animator->CurrentState(0).IsName("Attack"));

  animator->CrossFadeInFixedTime(Animator::StringToHash("Idle"), 0.5f);
  // The fade to Idle has just begun and is dropped here. The last argument is a normalized start
  // time, so Attack starts halfway through.
  animator->Play(Animator::StringToHash("Attack"), 0, 0.5f);
  EXPECT_FALSE(animator->IsInTransition(0)) << "Play switches at once and ends a cross-fade";
  EXPECT_NEAR(animator->CurrentState(0).normalizedTime, 0.5, 1e-5);

  animator->Play(Animator::StringToHash("Jump"));
  EXPECT_TRUE(animator->CurrentState(0).IsName("Attack")) << "an unknown state changes nothing";
  EXPECT_TRUE(log_.Contains("does not exist"));
  const std::vector<std::string> journal(animator->Journal().begin(), animator->Journal().end());
  // Two cross-fades and two Play calls: the one for the unknown state Jump is recorded too,
  // although it changed nothing. Entries give the full state path even when the caller passed the
  // hash of the short name.
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[0], "CrossFade 0.1 Base Layer.Attack layer 0");
  EXPECT_EQ(journal[2], "Play Base Layer.Attack layer 0");
}

TEST_F(AnimatorTest, ClipEventsReachTheHandlersBoundToTheirFunction) {
  SceneObject& hero = animator->Object();
  // Declared before the subscriptions, so it is destroyed after them; the handlers write to it by
  // reference.
  std::vector<std::string> heard;
  Subscription first = hero.BindAnimationEvent("OriginalSound", [&](const AnimationEvent& e) {
    heard.push_back("first " + e.StringParameter());
    // Thrown after recording, so the list shows that the handler ran. Send must still count it,
    // log the message and go on to the second one.
    throw std::runtime_error("a broken handler");
  });
  Subscription second = hero.BindAnimationEvent(
      "OriginalSound", [&](const AnimationEvent& e) { heard.push_back("second " + e.StringParameter()); });
  Subscription other = hero.BindAnimationEvent("Footstep", [&](const AnimationEvent&) { heard.push_back("step"); });

  AnimationEvent event;
  event.definition.function = "OriginalSound";
  event.definition.stringParameter = "sound/a.wav";
  EXPECT_EQ(hero.SendAnimationEvent(event), 2u);
  EXPECT_EQ(heard, (std::vector<std::string>{"first sound/a.wav", "second sound/a.wav"}))
      << "in binding order, a throwing handler does not stop the others";
  EXPECT_TRUE(log_.Contains("a broken handler"));

  // Unbinds only this handler; the other one on the same name keeps receiving.
  first.Reset();
  heard.clear();
  EXPECT_EQ(hero.SendAnimationEvent(event), 1u);
  EXPECT_EQ(heard, (std::vector<std::string>{"second sound/a.wav"}));

  // The two remaining subscriptions outlive the object they were bound to, and resetting them
  // afterwards must cause no failure. Neither hero nor animator may be used from here on.
  hero.Destroy();
  Frames(1);
  second.Reset();
  other.Reset();
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
