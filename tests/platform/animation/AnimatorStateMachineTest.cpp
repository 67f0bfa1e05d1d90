/*
 * Plays a small controller through frames of chosen length and checks states, transitions,
 * parameters and clip events. MountRig writes clips and the controller into a pack, mounts it,
 * puts an Animator on an object and binds receivers that copy each event into received_. Tests
 * then call the Animator and advance time with Frames, and the expected values follow from the
 * clip lengths and event times in MountRig. It has to run first, because the object, animator and
 * pack pointers are empty until then. The last test builds its own pack, with controllers that
 * must not load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets/PackFixture.h"
#include "platform/animation/AnimationEvent.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorOverrideController.h"
#include "platform/assets/AssetPack.h"
#include "platform/core/Subscription.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform::Testing {
namespace {

using json = nlohmann::json;

// Accepts a bare state name such as "Swing" or the full path "Base Layer.Swing"; the tests use
// both for the same state. Parameters are addressed through it too.
int32_t H(const char* name) { return Animator::StringToHash(name); }

json Clip(double length, bool loop, json events = json::array()) {
  return {{"length", length}, {"loop", loop}, {"events", std::move(events)}};
}
json Event(double time, const char* function, int parameter = 0) {
  return {{"time", time}, {"function", function}, {"intParameter", parameter}};
}

// A pack with clips and the controller "Rig": states Idle (looping), Swing and Recover, the trigger "Go", a bool
// and a float.
class AnimatorStateMachineTest : public PackFixture {
 protected:
  // Copies the values out of the event so that they can be compared after the send is over.
  struct Received {
    std::string function;
    int parameter;
    int32_t state;
    float weight;
  };

  void MountRig(json transitions = json::array(), const std::function<void(PackWriter&)>& more = {}) {
    PackWriter w;
    // Idle loops every 0.5 s and marks 0 at its start and 1 halfway through. These times decide
    // the expected lists in the tests below.
    w.AddJson("idle", "clip", Clip(0.5, true, json::array({Event(0, "Mark", 0), Event(0.25, "Mark", 1)})));
    // The events are given out of time order on purpose; they must still arrive as 1, 2, 3.
    w.AddJson("swing", "clip",
              Clip(1.0, false, json::array({Event(0.3, "Mark", 3), Event(0.1, "Mark", 1), Event(0.2, "Mark", 2)})));
    w.AddJson("recover", "clip", Clip(0.4, false, json::array({Event(0.0, "Other", 7)})));
    // No state uses this clip. It serves as the replacement in the override test, with another
    // length and another event.
    w.AddJson("swing-variant", "clip", Clip(2.0, false, json::array({Event(1.5, "Mark", 9)})));
    w.AddJson("Rig", "animator",
              {{"parameters",
                json::array({{{"name", "Go"}, {"type", "trigger"}},
                             {{"name", "Armed"}, {"type", "bool"}, {"default", true}},
                             {{"name", "Speed"}, {"type", "float"}, {"default", 0.5}}})},
               {"layers", json::array({{{"name", "Base Layer"},
                                        {"defaultState", "Idle"},
                                        {"states", json::array({{{"name", "Idle"}, {"clip", "idle"}},
                                                                {{"name", "Swing"}, {"clip", "swing"}},
                                                                {{"name", "Recover"}, {"clip", "recover"}}})},
                                        {"transitions", std::move(transitions)}}})}});
    if (more) more(w);
    pack_ = Mount(Write(w))->Pack();
    ASSERT_NE(pack_, nullptr);
    object_ = &Get<SceneManager>().CreateObject("Model");
    animator_ = &object_->AddComponent<Animator>();
    animator_->SetController(pack_->Load<AnimatorController>("Rig"));
    // "Mark" is bound first, so its subscription is the front element, which a later test relies
    // on when it unbinds that receiver.
    for (const char* function : {"Mark", "Other"}) {
      subscriptions_.push_back(object_->BindAnimationEvent(function, [this](const AnimationEvent& event) {
        received_.push_back({event.Function(), event.IntParameter(), event.animatorState.fullPathHash,
                             event.animatorClipWeight});
      }));
    }
  }
  std::vector<int> Parameters() const {
    std::vector<int> out;
    for (const Received& r : received_) out.push_back(r.parameter);
    return out;
  }

  std::shared_ptr<AssetPack> pack_;
  SceneObject* object_ = nullptr;
  Animator* animator_ = nullptr;
  // Holding the subscriptions keeps the receivers bound; clearing the vector unbinds them.
  std::vector<Subscription> subscriptions_;
  std::vector<Received> received_;
};

TEST_F(AnimatorStateMachineTest, CrossFadeReportsTheNextStateForItsLengthAndPlaySwitchesAtOnce) {
  MountRig();
  animator_->CrossFadeInFixedTime(H("Base Layer.Swing"), 0.1f);
  // Five frames make 0.095 s, just short of the 0.1 s fade; the sixth reaches 0.114 s and ends it.
  // Until then the state being left stays the current one and the target is only the next.
  Frames(5, 0.019);
  EXPECT_TRUE(animator_->IsInTransition(0));
  EXPECT_TRUE(animator_->CurrentState(0).IsName("Idle"));
  EXPECT_TRUE(animator_->NextState(0).IsName("Base Layer.Swing"));
  Frames(1, 0.019);
  EXPECT_FALSE(animator_->IsInTransition(0));
  EXPECT_TRUE(animator_->CurrentState(0).IsName("Swing"));
  EXPECT_FALSE(animator_->NextState(0).Valid());

  // Play takes effect in the call itself, so no frame is needed before the checks.
  animator_->Play(H("Recover"));
  EXPECT_TRUE(animator_->CurrentState(0).IsName("Recover"));
  EXPECT_FALSE(animator_->IsInTransition(0));
}

TEST_F(AnimatorStateMachineTest, EventsCrossedInOneLongFrameFireOnceEachInTimeOrder) {
  MountRig();
  animator_->Play(H("Swing"));
  // 0.05 s lies before the first event at 0.1 s. The next frame runs from 0.05 to 0.55 s and
  // crosses all three.
  Frames(1, 0.05);
  EXPECT_TRUE(received_.empty());
  Frames(1, 0.5);
  EXPECT_EQ(Parameters(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(received_.front().state, H("Base Layer.Swing"));
  EXPECT_FLOAT_EQ(received_.front().weight, 1);
  Frames(3, 0.5);
  EXPECT_EQ(received_.size(), 3U) << "a clip that does not loop fires its events once";
  // 0.05 + 0.5 + 3 × 0.5 = 2.05 s on a 1 s clip: normalized time goes on counting past 1 even when
  // the clip does not loop.
  EXPECT_NEAR(animator_->CurrentState(0).normalizedTime, 2.05, 1e-4);
}

TEST_F(AnimatorStateMachineTest, ALoopingClipFiresItsEventsOnEveryPass) {
  MountRig();
  Frames(1, 0.1);  // crosses 0
  // This frame is longer than the 0.5 s clip, so it crosses the loop point and the events of the
  // following pass have to be found within the same step.
  Frames(1, 0.8);  // 0.1 .. 0.9: crosses 0.25, 0.5 (0), 0.75 (0.25)
  EXPECT_EQ(Parameters(), (std::vector<int>{0, 1, 0, 1}));
  EXPECT_TRUE(animator_->CurrentState(0).loop);
}

TEST_F(AnimatorStateMachineTest, EventsDuringACrossFadeCarryTheBlendWeightOfTheirClip) {
  MountRig();
  Frames(1, 0.3);  // idle: 0 and 0.25
  received_.clear();
  // After 0.1 s of the 0.4 s fade the incoming clip weighs 0.25. After 0.3 s the progress is 0.75
  // and the outgoing clip weighs 1 − 0.75 = 0.25, so the two equal weights checked below come from
  // opposite sides of the fade.
  animator_->CrossFadeInFixedTime(H("Recover"), 0.4f);
  Frames(1, 0.1);  // idle crosses nothing new; recover crosses 0 at a quarter of the fade
  Frames(1, 0.2);  // idle crosses 0.5 (its 0 again) at three quarters
  ASSERT_EQ(received_.size(), 2U);
  EXPECT_EQ(received_[0].function, "Other");
  EXPECT_FLOAT_EQ(received_[0].weight, 0.25f);
  EXPECT_EQ(received_[1].state, H("Base Layer.Idle"));
  EXPECT_FLOAT_EQ(received_[1].weight, 0.25f);
}

TEST_F(AnimatorStateMachineTest, TransitionsFollowTriggersAndClipEnds) {
  // In Idle the trigger Go matches both the first entry and the "*" entry, and the test expects
  // Swing. The atEnd entry has no trigger and gives no duration; it switches in the frame in which
  // the clip ends.
  MountRig(json::array({{{"from", "Idle"}, {"to", "Swing"}, {"trigger", "Go"}, {"duration", 0.1}},
                        {{"from", "Swing"}, {"to", "Recover"}, {"atEnd", true}},
                        {{"from", "*"}, {"to", "Idle"}, {"trigger", "Go"}, {"duration", 0}}}));
  Frames(1, 0.1);
  EXPECT_TRUE(animator_->CurrentState(0).IsName("Idle"));
  animator_->SetTrigger(H("Go"));
  // Setting a trigger only marks it. Transitions are looked at when a frame runs, so it still
  // reads as set here.
  EXPECT_TRUE(animator_->GetTrigger(H("Go")));
  Frames(1, 0.05);
  EXPECT_TRUE(animator_->NextState(0).IsName("Swing"));
  EXPECT_FALSE(animator_->GetTrigger(H("Go"))) << "a transition consumes its trigger";
  Frames(1, 0.1);
  EXPECT_TRUE(animator_->CurrentState(0).IsName("Swing"));
  // Swing's clip lasts 1 s. It is still playing after this frame, and the 0.1 s that follow bring
  // it to its end.
  Frames(1, 0.8);
  EXPECT_TRUE(animator_->CurrentState(0).IsName("Swing"));
  Frames(1, 0.1);
  EXPECT_TRUE(animator_->CurrentState(0).IsName("Recover")) << "at the clip's end";
  animator_->SetTrigger(H("Go"));
  // Taken back before a frame has run, the trigger is never seen by the transitions.
  animator_->ResetTrigger(H("Go"));
  Frames(1, 0.1);
  EXPECT_TRUE(animator_->CurrentState(0).IsName("Recover")) << "a reset trigger starts nothing";
  animator_->SetTrigger(H("Go"));
  // The duration of this transition is 0, so even a 0.01 s frame completes it.
  Frames(1, 0.01);
  EXPECT_TRUE(animator_->CurrentState(0).IsName("Idle")) << "from any state";
}

TEST_F(AnimatorStateMachineTest, ParametersKeepTheirTypesAndFloatsCanBeDamped) {
  MountRig();
  EXPECT_TRUE(animator_->GetBool(H("Armed")));
  EXPECT_FLOAT_EQ(animator_->GetFloat(H("Speed")), 0.5f);
  animator_->SetBool(H("Armed"), false);
  // Armed is a bool, so setting it as a trigger must change nothing. It was set to false just
  // before, so a stray write would show up as true.
  animator_->SetTrigger(H("Armed"));
  EXPECT_FALSE(animator_->GetBool(H("Armed")));
  EXPECT_FALSE(animator_->GetTrigger(H("Armed")));
  // With a damping time of 0.1 s and a step of 0.05 s the value moves only part of the way from
  // 0.5 to 2.5. The call without those arguments sets it at once.
  animator_->SetFloat(H("Speed"), 2.5f, 0.1f, 0.05f);
  const float damped = animator_->GetFloat(H("Speed"));
  EXPECT_GT(damped, 0.5f);
  EXPECT_LT(damped, 2.5f);
  animator_->SetFloat(H("Speed"), 3);
  EXPECT_FLOAT_EQ(animator_->GetFloat(H("Speed")), 3);
  // Setting an unknown parameter does not create it, and reading it gives 0.
  animator_->SetFloat(H("Missing"), 3);
  EXPECT_FALSE(animator_->HasParameter(H("Missing")));
  EXPECT_FLOAT_EQ(animator_->GetFloat(H("Missing")), 0);
}

TEST_F(AnimatorStateMachineTest, AnOverrideClipIsPlayedWithItsLengthAndEvents) {
  MountRig();
  const auto base = pack_->Load<AnimatorController>("Rig");
  const auto variant = pack_->Load<AnimationClip>("swing-variant");
  auto overrides = std::make_shared<AnimatorOverrideController>(base);
  // An override is keyed by a clip the base controller uses. FindClip then returns the variant
  // under the original clip's name as well as under its own.
  EXPECT_TRUE(overrides->SetOverride(*pack_->Load<AnimationClip>("swing"), variant));
  EXPECT_FALSE(overrides->SetOverride(*variant, variant)) << "not a clip of the controller";
  ASSERT_EQ(overrides->Overrides().size(), 1U);
  EXPECT_EQ(overrides->Overrides()[0].first->Name(), "swing");
  EXPECT_EQ(overrides->FindClip("swing"), variant.Get());
  EXPECT_EQ(overrides->FindClip("swing-variant"), variant.Get());
  EXPECT_EQ(overrides->FindClip("recover"), pack_->Load<AnimationClip>("recover").Get());

  animator_->Play(H("Swing"));
  Frames(1, 0.2);
  // Replaced 0.2 s into Swing: the state stays current while its length becomes the variant's 2 s.
  // The variant's only event is at 1.5 s, so the 1.5 s frame below crosses it and none of the old
  // clip's events may appear.
  animator_->ReplaceController(AssetRef<AnimatorController>(overrides));
  EXPECT_TRUE(animator_->CurrentState(0).IsName("Swing")) << "the same state goes on";
  EXPECT_FLOAT_EQ(animator_->CurrentState(0).length, 2);
  received_.clear();
  Frames(1, 1.5);
  EXPECT_EQ(Parameters(), (std::vector<int>{9}));
  // A null replacement takes the override away and leaves no entry behind.
  EXPECT_TRUE(overrides->SetOverride(*pack_->Load<AnimationClip>("swing"), nullptr));
  EXPECT_TRUE(overrides->Overrides().empty());
}

TEST_F(AnimatorStateMachineTest, AHandlerThatSwitchesStatesStillGetsTheEventsAlreadyCrossed) {
  MountRig();
  animator_->Play(H("Swing"));
  // Bound after MountRig's receiver, so for the first Mark that receiver records 1 before this
  // handler switches the state and unbinds it. The subscription is looked up when the handler
  // runs, since push_back may move the vector's elements.
  subscriptions_.push_back(object_->BindAnimationEvent("Mark", [this](const AnimationEvent&) {
    animator_->Play(H("Recover"));
    subscriptions_.front().Reset();
  }));
  Frames(1, 0.5);
  EXPECT_EQ(Parameters(), (std::vector<int>{1})) << "the first receiver is unbound by the second";
  EXPECT_TRUE(animator_->CurrentState(0).IsName("Recover"));
}

TEST_F(AnimatorStateMachineTest, AnEventWithoutAReceiverWarnsOncePerFunction) {
  MountRig();
  // Unbinds every receiver. The first frame alone crosses three Mark events with nobody listening,
  // yet one warning is expected for the whole test.
  subscriptions_.clear();
  animator_->Play(H("Swing"));
  Frames(1, 0.5);
  animator_->Play(H("Swing"));
  Frames(1, 0.5);
  const auto lines = log_.Lines();
  EXPECT_EQ(std::ranges::count_if(lines, [](const LogLine& line) {
              return line.level == LogLevel::Warning && line.text.find("clip event Mark") != std::string::npos;
            }),
            1);
}

TEST_F(AnimatorStateMachineTest, AMalformedControllerLoadsAsNoneWithOneWarningNamingIt) {
  // Each entry breaks one rule: an empty state name, an unsupported parameter type, a transition
  // to a state that does not exist, a transition with neither trigger nor atEnd, and a trigger
  // that is not a declared parameter.
  const json bad[] = {
      {{"layers", json::array({{{"states", json::array({{{"name", ""}}})}}})}},
      {{"parameters", json::array({{{"name", "Go"}, {"type", "int"}}})}},
      {{"layers", json::array({{{"states", json::array({{{"name", "A"}}})},
                                {"transitions", json::array({{{"from", "A"}, {"to", "B"}, {"atEnd", true}}})}}})}},
      {{"layers", json::array({{{"states", json::array({{{"name", "A"}}})},
                                {"transitions", json::array({{{"from", "*"}, {"to", "A"}}})}}})}},
      {{"layers", json::array({{{"states", json::array({{{"name", "A"}}})},
                                {"transitions", json::array({{{"from", "*"}, {"to", "A"}, {"trigger", "X"}}})}}})}},
  };
  PackWriter w;
  for (size_t i = 0; i < std::size(bad); ++i) w.AddJson("Bad" + std::to_string(i), "animator", bad[i]);
  const auto pack = Mount(Write(w))->Pack();
  for (size_t i = 0; i < std::size(bad); ++i) {
    SCOPED_TRACE(i);
    // Counting from before the load ties the one new line to this controller, whatever was logged
    // earlier.
    const size_t before = log_.Lines().size();
    const std::string name = "Bad" + std::to_string(i);
    EXPECT_FALSE(pack->Load<AnimatorController>(name));
    const auto lines = log_.Lines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_NE(lines.back().text.find(name), std::string::npos);
  }
  SceneObject& object = Get<SceneManager>().CreateObject("Model");
  auto& animator = object.AddComponent<Animator>();
  // The failed load gives an empty reference. An Animator set to it has no layers, answers its
  // queries with false and must still get through a frame.
  animator.SetController(pack->Load<AnimatorController>("Bad0"));
  EXPECT_EQ(animator.LayerCount(), 0);
  EXPECT_FALSE(animator.HasState(0, H("A")));
  EXPECT_FALSE(animator.HasParameter(H("Go")));
  Frames(1);
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
