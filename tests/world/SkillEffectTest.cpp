/*
 * Tests how a skill effect plays its tracks over its own clock: mesh frames, colour and textures,
 * motion keys, billboards and sounds, and when the effect removes itself. Tests fill in the public
 * track fields, then move the clock with Step and read the result from the renderer, the node or
 * the recorded sounds. Make covers the common case of one mesh track; its meshes are also kept in
 * the fixture so that a shown mesh can be traced back to its frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/Camera.h"
#include "world/EffectsFixture.h"
#include "world/OriginalMapAudio.h"
#include "world/OriginalSkillEffect.h"

namespace Kelvox::World::Testing {
namespace {

using Platform::Vec3;

class SkillEffectTest : public EffectsFixture {
 protected:
  struct Effect {
    OriginalSkillEffect* effect;
    Platform::MeshRenderer* renderer;
  };
  // An effect with one mesh track of `frames` squares driving a renderer below it.
  Effect Make(OriginalSkillEffect::MeshTrack track, size_t frames = 4) {
    Platform::SceneObject& object = Scenes().CreateObject("Skill effect");
    Platform::MeshRenderer& renderer = Drawn(object, "mesh");
    // The squares grow by 0.1 each, so no two frames of an effect are the same mesh.
    for (size_t i = 0; i < frames; ++i) frames_.push_back(Square(0.1f * static_cast<float>(i + 1)));
    // frames_ keeps growing over several calls, so the track takes only the last `frames` entries,
    // those just added.
    track.frames.assign(frames_.end() - static_cast<std::ptrdiff_t>(frames), frames_.end());
    track.filter = renderer.Object().GetComponent<Platform::MeshFilter>();
    track.renderer = &renderer;
    auto& effect = object.AddComponent<OriginalSkillEffect>();
    // Long enough that no test built on Make sees the effect expire.
    effect.lifetime = 100;
    effect.meshes.push_back(std::move(track));
    return {&effect, &renderer};
  }
  // The index of the frame the track's filter shows.
  size_t ShownFrame(const Effect& e) const {
    const auto& mesh = e.renderer->Object().GetComponent<Platform::MeshFilter>()->SharedMesh();
    const auto& frames = e.effect->meshes.front().frames;
    // A mesh that is not among the track's frames gives frames.size(), which matches no expected
    // index.
    return static_cast<size_t>(std::ranges::find(frames, mesh) - frames.begin());
  }
  std::vector<Platform::AssetRef<Platform::Mesh>> frames_;
};

// Four frames of 0.1 make a round of 0.4 seconds. At 0.55 the step is 5, and 5 mod 4 shows frame
// 1; at 0.81 the step is 8, which is past two rounds of 4, so the renderer is hidden. With loops
// at 0 the rounds never run out: 2.05 gives step 20 and frame 0.
TEST_F(SkillEffectTest, MeshFramesStepByTheirDelayAndStopAfterTheirLoops) {
  struct Case {
    const char* name;
    bool loop;
    int loops;
    float start;
    double at;
    bool shown;
    size_t frame;
  };
  const Case cases[] = {
      {"looping twice, second round", true, 2, 0, 0.55, true, 1},
      {"looping twice, last frame", true, 2, 0, 0.79, true, 3},
      {"looping twice, past the loops", true, 2, 0, 0.81, false, 0},
      {"looping endlessly", true, 0, 0, 2.05, true, 0},
      {"not looping, last frame", false, 0, 0, 0.39, true, 3},
      {"not looping, past the frames", false, 0, 0, 0.41, false, 0},
      {"before its start", true, 0, 0.1f, 0.05, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OriginalSkillEffect::MeshTrack track;
    track.frameDelay = 0.1f;
    track.loop = c.loop;
    track.loops = c.loops;
    track.start = c.start;
    const Effect e = Make(track);
    runtime_->Step(c.at);
    EXPECT_EQ(e.renderer->Enabled(), c.shown);
    // A hidden track has no frame to check; the 0 in those rows is only a filler.
    if (c.shown) {
      EXPECT_EQ(ShownFrame(e), c.frame);
    }
    e.effect->Object().Destroy();
    Frames(1);
  }
}

TEST_F(SkillEffectTest, TheColourFadesByVisibilityAndCurveAndTexturesStepFromTheirStart) {
  OriginalSkillEffect::MeshTrack track;
  track.frameDelay = 0.25f;
  track.loop = true;
  track.color = {1, 0.5f, 0.25f, 0.8f};
  // Only the first two frames have a visibility entry: the others count as fully visible.
  track.visibility = {0.5f, 0.25f};
  track.alpha = Platform::AnimationCurve({{0, 1, -1, -1}, {1, 0, -1, -1}});
  track.textures = {Picture(), Picture(), Picture()};
  track.textureStart = 1;
  track.textureDelay = 0.25f;
  const Effect e = Make(track);
  runtime_->Step(0.1);  // frame 0, curve 0.9, texture 1
  // The alpha is a product of the track colour, the frame's visibility and the curve: 0.8 * 0.5 *
  // 0.9 = 0.36.
  EXPECT_NEAR(e.renderer->PropertyBlock().GetColor("_Color")->a, 0.8 * 0.5 * 0.9, 1e-5);
  EXPECT_EQ(e.renderer->PropertyBlock().GetTexture("_MainTex"), e.effect->meshes[0].textures[1]);
  // The clock is now at 0.6, and 0.6 / 0.25 gives step 2. That frame has no visibility entry and
  // counts as 1.
  runtime_->Step(0.5);  // frame 2, curve 0.4, texture (1 + 2) mod 3
  const Platform::Color color = *e.renderer->PropertyBlock().GetColor("_Color");
  EXPECT_NEAR(color.a, 0.8 * 1 * 0.4, 1e-5);
  EXPECT_FLOAT_EQ(color.g, 0.5f);
  EXPECT_EQ(e.renderer->PropertyBlock().GetTexture("_MainTex"), e.effect->meshes[0].textures[0]);
}

TEST_F(SkillEffectTest, ATrackWithoutFramesStaysHiddenAndOneWithoutTexturesSetsNone) {
  OriginalSkillEffect::MeshTrack textured;
  textured.loop = true;
  textured.frameDelay = 0.1f;
  textured.textures = {Picture()};
  const Effect e = Make(textured);
  // A second track on its own renderer, after the textured one, with no textures of its own.
  Platform::MeshRenderer& plain = Drawn(e.effect->Object(), "plain");
  // A copy of the first track, so it has the same frames and timing and differs only in its
  // textures and its renderer.
  OriginalSkillEffect::MeshTrack second = e.effect->meshes.front();
  second.textures.clear();
  second.renderer = &plain;
  second.filter = plain.Object().GetComponent<Platform::MeshFilter>();
  e.effect->meshes.push_back(second);
  // A third with no frames at all.
  Platform::MeshRenderer& empty = Drawn(e.effect->Object(), "empty");
  OriginalSkillEffect::MeshTrack none = second;
  none.frames.clear();
  none.renderer = &empty;
  none.filter = empty.Object().GetComponent<Platform::MeshFilter>();
  e.effect->meshes.push_back(none);

  runtime_->Step(0.15);
  EXPECT_TRUE(e.renderer->PropertyBlock().GetTexture("_MainTex"));
  EXPECT_TRUE(plain.Enabled());
  EXPECT_TRUE(plain.PropertyBlock().GetColor("_Color"));
  // The textured track is handled first. Its texture must not carry over into the block of the
  // next renderer.
  EXPECT_FALSE(plain.PropertyBlock().GetTexture("_MainTex"));
  EXPECT_FALSE(empty.Enabled());
  // A track without frames must be skipped before any colour is written, not merely hidden
  // afterwards.
  EXPECT_EQ(empty.PropertyBlockWrites(), 0);
}

TEST_F(SkillEffectTest, MotionTracksBlendBetweenKeysAndHoldAtTheEnds) {
  Platform::SceneObject& object = Scenes().CreateObject("Skill effect");
  Platform::SceneObject& node = Scenes().ActiveScene().CreateObject("moved", &object);
  auto& effect = object.AddComponent<OriginalSkillEffect>();
  effect.lifetime = 100;
  // Each key is a time followed by x, y and z. The two keys at 0.5 make x jump from 1 to 7 with no
  // blend. At t = 1.0 the blend between 0.5 and 1.5 is half way, so y = 2; at 1.25 it is 0.75, so
  // y = 3.
  effect.motions.push_back({&node, {{0.5f, 1, 0, 0}, {0.5f, 7, 0, 0}, {1.5f, 7, 4, 0}}});
  // Each step advances the effect's clock by `seconds`: t = 0.2, 1.0, 1.25 and 2.25.
  struct Step {
    double seconds;
    Vec3 position;
  };
  // Before the first key and after the last, both ends of the blend are one key (f = 0, no division).
  const Step steps[] = {{0.2, {1, 0, 0}}, {0.8, {7, 2, 0}}, {0.25, {7, 3, 0}}, {1.0, {7, 4, 0}}};
  for (const Step& step : steps) {
    runtime_->Step(step.seconds);
    EXPECT_NEAR(node.LocalPosition().x, step.position.x, 1e-4);
    EXPECT_NEAR(node.LocalPosition().y, step.position.y, 1e-4);
  }
}

TEST_F(SkillEffectTest, AnEffectExpiresAfterItsLifetimeUnlessPersistent) {
  for (const bool persistent : {false, true}) {
    SCOPED_TRACE(persistent);
    auto& effect = Scenes().CreateObject("Skill effect").AddComponent<OriginalSkillEffect>();
    effect.lifetime = 1;
    effect.SetPersistent(persistent);
    // The Ref turns false once its object is destroyed, so it can be asked safely after the effect
    // has removed itself.
    Platform::Ref<Platform::SceneObject> object(effect.Object());
    runtime_->Step(0.95);
    EXPECT_TRUE(object);
    // 0.95 + 0.1 = 1.05 seconds, just past the lifetime of 1.
    runtime_->Step(0.1);
    EXPECT_EQ(static_cast<bool>(object), persistent);
  }
}

TEST_F(SkillEffectTest, BillboardsFaceTheMainCameraOrTurnAboutTheVertical) {
  Platform::Camera& camera = AddCamera();
  const Platform::Quat view = camera.Object().Rotation();
  for (const int billboard : {1, 2}) {
    SCOPED_TRACE(billboard);
    OriginalSkillEffect::MeshTrack track;
    track.loop = true;
    track.frameDelay = 0.1f;
    track.billboardType = billboard;
    const Effect e = Make(track);
    runtime_->Step(0.05);
    const Platform::Quat turned = e.renderer->Object().Rotation();
    if (billboard == 1) {
      // Type 1 takes on the camera's whole rotation, including its downward tilt.
      EXPECT_NEAR(Platform::Quat::Angle(turned, view), 0, 0.05);
    } else {
      // The camera looks along +x and down 20 degrees: the billboard looks along +x, upright.
      const Vec3 forward = turned * Vec3::Forward();
      const Vec3 up = turned * Vec3::Up();
      EXPECT_NEAR(forward.x, 1, 1e-4);
      EXPECT_NEAR(up.y, 1, 1e-4);
    }
  }
}

TEST_F(SkillEffectTest, SoundsPlayAtTheirTimeThroughTheMapAudio) {
  // An effect names its sounds by key, and this table leads from the key to the clip that is
  // played.
  AdoptCore([](Platform::PackWriter& w) {
    AddClip(w, "clip/a");
    AddClip(w, "clip/b");
    AddData(w, std::string(OriginalAudioData::ResourceName), OriginalAudioData::TypeName,
            {{"sounds", json::array({{{"key", "sound/a.wav"}, {"clip", "clip/a"}},
                                     {{"key", "sound/b.wav"}, {"clip", "clip/b"}}})}});
  });
  AddPlayer();
  Scenes().CreateObject("Map audio").AddComponent<OriginalMapAudio>();
  // One frame lets the map audio start up, so that it is ready before the effect asks for its
  // first sound.
  Frames(1);
  ASSERT_NE(OriginalMapAudio::Instance(), nullptr);
  auto& effect = Scenes().CreateObject("Skill effect").AddComponent<OriginalSkillEffect>();
  effect.lifetime = 5;
  effect.sounds = {{0, "sound/a.wav"}, {0.5f, "sound/b.wav"}};
  runtime_->Step(0.1);
  EXPECT_EQ(Plays("clip/a"), 1u);
  EXPECT_EQ(Plays("clip/b"), 0u);
  runtime_->Step(0.5);
  // The clock is at 0.6. The first sound's time is long past, yet its count stays at 1: a sound
  // plays once, not on every later frame.
  EXPECT_EQ(Plays("clip/a"), 1u);
  EXPECT_EQ(Plays("clip/b"), 1u);
}

}  // namespace
}  // namespace Kelvox::World::Testing
