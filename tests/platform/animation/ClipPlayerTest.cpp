/*
 * Steps a ClipPlayer through frames of chosen lengths and checks clip times, weights, events and
 * the journal. The fixture mounts a pack with two clips, puts a player on one object and gathers
 * every Step event as text. Each test adds clips under names of its own, starts them, advances
 * time with Frames and then reads the state back by name. Nothing moves between Frames calls, so
 * the expected numbers follow from the frame lengths alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/animation/AnimationEvent.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/assets/PackFixture.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform::Testing {
namespace {

class ClipPlayerTest : public PackFixture {
 protected:
  ClipPlayerTest() {
    PackWriter writer;
    writer.AddJson("Clips/one", "clip",
                   {{"length", 1},
                    {"events",
                     {{{"time", 0}, {"function", "Step"}, {"stringParameter", "start"}},
                      {{"time", 0.5}, {"function", "Step"}, {"stringParameter", "middle"}}}}});
    writer.AddJson("Clips/two", "clip", {{"length", 2}});
    pack = Mount(Write(writer))->Pack();
    object = &Get<SceneManager>().CreateObject("Actor");
    player = &object->AddComponent<ClipPlayer>();
    // The object has no renderer, so without this setting its clips would stay at time 0, as the
    // last test shows.
    player->SetAlwaysAnimate(true);
    steps = object->BindAnimationEvent("Step", [this](const AnimationEvent& event) {
      // Appends "?" to an event that was not fired by the legacy path, so that comparing with a
      // plain "name:parameter" string fails for it.
      heard.push_back(event.legacyClip + ":" + event.StringParameter() + (event.FiredByLegacy() ? "" : "?"));
    });
  }
  AssetRef<AnimationClip> Clip(const char* name) { return pack->Load<AnimationClip>(name); }

  std::shared_ptr<AssetPack> pack;
  SceneObject* object = nullptr;
  ClipPlayer* player = nullptr;
  Subscription steps;
  std::vector<std::string> heard;
};

TEST_F(ClipPlayerTest, EachWrapRuleEndsItsOwnWay) {
  struct Case {
    WrapMode wrap;
    bool playingAfter;
    double timeAfter;
  };
  // At 1.25 s Loop wraps to 0.25, Once stops and returns to 0, and ClampForever holds at 1 while
  // still counting as playing.
  const Case cases[] = {{WrapMode::Loop, true, 0.25}, {WrapMode::Once, false, 0}, {WrapMode::ClampForever, true, 1}};
  for (const Case& c : cases) {
    // Adding under the name "a" again replaces the state left by the previous case.
    player->AddClip(Clip("Clips/one"), "a", c.wrap);
    player->Play("a");
    Frames(5, 0.25);  // 1.25 s into a 1 s clip
    EXPECT_EQ(player->IsPlaying("a"), c.playingAfter) << static_cast<int>(c.wrap);
    EXPECT_NEAR(player->State("a")->Time(), c.timeAfter, 1e-6) << static_cast<int>(c.wrap);
  }
}

TEST_F(ClipPlayerTest, AddingSkipsANullClipAndReplacesAName) {
  player->AddClip({}, "none", WrapMode::Loop);
  EXPECT_FALSE(player->HasClip("none"));
  player->AddClip(Clip("Clips/one"), "a", WrapMode::Loop);
  player->AddClip(Clip("Clips/two"), "a", WrapMode::Once);
  ASSERT_NE(player->State("a"), nullptr);
  EXPECT_FLOAT_EQ(player->State("a")->Length(), 2);
  EXPECT_EQ(player->State("a")->Wrap(), WrapMode::Once);
  player->Play("missing");
  EXPECT_FALSE(player->IsPlaying());
}

TEST_F(ClipPlayerTest, ACrossFadeBlendsOverItsTimeAndAFadingClipIsNotPlaying) {
  player->AddClip(Clip("Clips/two"), "idle", WrapMode::Loop);
  player->AddClip(Clip("Clips/two"), "move", WrapMode::Loop);
  player->Play("idle");
  Frames(1, 0.1);
  player->CrossFade("move", 0.08f);
  // Half of the 0.08 s fade has passed, so both weights are 0.5.
  Frames(1, 0.04);
  EXPECT_NEAR(player->State("move")->Weight(), 0.5, 1e-4);
  EXPECT_NEAR(player->State("idle")->Weight(), 0.5, 1e-4);
  EXPECT_FALSE(player->IsPlaying("idle")) << "on its way out";
  EXPECT_TRUE(player->IsPlaying("move"));
  // The fade is complete here, which disables the clip that faded out.
  Frames(1, 0.04);
  EXPECT_FALSE(player->State("idle")->Enabled());
  EXPECT_FLOAT_EQ(player->State("move")->Weight(), 1);
  player->CrossFade("idle", 0.08f);
  EXPECT_TRUE(player->IsPlaying("idle"));
  EXPECT_DOUBLE_EQ(player->State("idle")->Time(), 0) << "a stopped clip starts over";
  EXPECT_EQ(player->Journal().back(), "CrossFade idle 0.08");
}

TEST_F(ClipPlayerTest, EventsFireOncePerCrossingWithTheClipsName) {
  player->AddClip(Clip("Clips/one"), "swing", WrapMode::Loop);
  player->Play("swing");
  Frames(1, 0.3);
  Frames(1, 0.3);
  // The clip times after the three frames are 0.3, 0.6 and 1.1, which wraps to 0.1. The last frame
  // therefore meets the event at 0 again but not the one at 0.5.
  Frames(1, 0.5);  // through the end and into the next pass
  EXPECT_EQ(heard, (std::vector<std::string>{"swing:start", "swing:middle", "swing:start"}));
}

TEST_F(ClipPlayerTest, AClipJumpedToItsEndAndSampledRestsThere) {
  player->AddClip(Clip("Clips/one"), "dead", WrapMode::ClampForever);
  player->Play("dead");
  ClipState* dead = player->State("dead");
  dead->SetTime(dead->Length());
  player->Sample();
  Frames(3, 0.25);
  EXPECT_TRUE(player->IsPlaying("dead"));
  EXPECT_DOUBLE_EQ(dead->Time(), 1);
  // Sample is still the newest entry, so the three frames after it wrote nothing to the journal.
  EXPECT_EQ(player->Journal().back(), "Sample");
}

TEST_F(ClipPlayerTest, WithoutAlwaysAnimateOnlyAPlayerWithAnEnabledRendererMoves) {
  player->SetAlwaysAnimate(false);
  player->AddClip(Clip("Clips/two"), "idle", WrapMode::Loop);
  player->Play("idle");
  Frames(1, 0.5);
  EXPECT_DOUBLE_EQ(player->State("idle")->Time(), 0);
  object->AddComponent<MeshRenderer>();
  Frames(1, 0.5);
  // The time is 0.5 and not 1, because the frame spent without a renderer is not made up later.
  EXPECT_DOUBLE_EQ(player->State("idle")->Time(), 0.5);
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
