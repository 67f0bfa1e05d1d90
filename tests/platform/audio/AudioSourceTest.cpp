/*
 * Checks when audio sources start and fall silent, using IsPlaying() and the journal of events
 * that the AudioSystem keeps. The fixture writes its clips as JSON resources, starts the runtime
 * and loads the valid clip, which NewSource() gives to sources that stay silent until Play() is
 * called. Tests move time on by running frames, so the end of a clip is counted in frames.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/assets/BuiltinResources.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/RuntimeFixture.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform::Testing {
namespace {

class AudioSourceTest : public RuntimeFixture {
 protected:
  AudioSourceTest() {
    WriteResource("Sounds/hit.audio.json", R"({"length": 1})");
    // A negative length makes the load return null and log the reason.
    WriteResource("Sounds/broken.audio.json", R"({"length": -2})");
    Start();
    Frames(1);
    clip = Get<BuiltinResources>().Load<AudioClip>("Sounds/hit");
  }
  void WriteResource(const std::string& name, const std::string& text) {
    const auto path = data_.Path() / "resources" / name;
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed when this statement ends.
    std::ofstream(path) << text;
  }
  AudioSource& NewSource(float pitch = 1, bool loop = false) {
    AudioSource::Fields fields;
    fields.clip = clip;
    fields.pitch = pitch;
    fields.loop = loop;
    // Sources play on awake by default, which would add a Play event to the journal before the
    // test makes its own.
    fields.playOnAwake = false;
    return Get<SceneManager>().CreateObject("Source").AddComponent<AudioSource>(fields);
  }
  std::span<const AudioEvent> Journal() { return Get<AudioSystem>().Journal(); }

  AssetRef<AudioClip> clip;
};

TEST_F(AudioSourceTest, ClipsAreBuiltInResourcesHoldingTheirLength) {
  ASSERT_TRUE(clip);
  EXPECT_FLOAT_EQ(clip->Length(), 1);
  EXPECT_FALSE(Get<BuiltinResources>().Load<AudioClip>("Sounds/broken"));
  EXPECT_TRUE(log_.Contains("negative length"));
}

TEST_F(AudioSourceTest, ANonLoopingSourceStopsAfterItsLengthOverPitchOnUnscaledTime) {
  AudioSource& fast = NewSource(2);
  AudioSource& looping = NewSource(1, true);
  AudioSource& still = NewSource(0);
  // Scaled time stands still from here on, so a clip can only reach its end if sources count
  // unscaled time.
  Get<FrameTime>().SetTimeScale(0);
  fast.Object().SetPosition({1, 2, 3});
  fast.SetVolume(0.5f);
  fast.Play();
  looping.Play();
  still.Play();
  ASSERT_FALSE(Journal().empty());
  const AudioEvent& play = Journal()[0];
  EXPECT_EQ(play.kind, AudioEvent::Kind::Play);
  EXPECT_EQ(play.clip, "Sounds/hit");
  EXPECT_EQ(play.volume, 0.5f);
  EXPECT_EQ(play.position, (Vec3{1, 2, 3}));

  // The clip should last 0.5 s. Checking after 29 frames and again after 31 brackets that end
  // without depending on the exact frame it falls in.
  Frames(29);
  EXPECT_TRUE(fast.IsPlaying());
  Frames(2);
  EXPECT_FALSE(fast.IsPlaying()) << "1 s at pitch 2 ends after half a second, whatever the time scale";
  EXPECT_EQ(Journal().back().kind, AudioEvent::Kind::Finished);
  Frames(600);
  EXPECT_TRUE(looping.IsPlaying());
  EXPECT_TRUE(still.IsPlaying()) << "pitch 0 never reaches the end";
  // The looping source and the one at pitch 0 remain; the finished one has left the list.
  EXPECT_EQ(Get<AudioSystem>().PlayingSources().size(), 2u);
}

TEST_F(AudioSourceTest, StopsWhenStoppedDisabledOrDestroyedAndPlaysOnAwakeWhenAsked) {
  AudioSource& source = NewSource();
  source.SetVolume(7);
  EXPECT_EQ(source.Volume(), 1) << "volumes are clamped";
  source.Play();
  source.Stop();
  EXPECT_EQ(Journal().back().kind, AudioEvent::Kind::Stop);
  source.Stop();
  EXPECT_EQ(Journal().size(), 2u) << "stopping a silent source journals nothing";
  source.Play();
  source.SetEnabled(false);
  EXPECT_FALSE(source.IsPlaying());
  source.Play();
  // The four entries are the first Play and Stop, the second Play, and the one added by disabling
  // the source. The Play on the disabled source adds none.
  EXPECT_EQ(Journal().size(), 4u) << "a disabled source does not play";

  AudioSource::Fields fields;
  fields.clip = clip;
  fields.loop = true;
  auto& awake = Get<SceneManager>().CreateObject("Awake").AddComponent<AudioSource>(fields);
  EXPECT_TRUE(awake.IsPlaying());
  awake.Object().Destroy();
  // A frame runs before the Stop is expected, so Destroy() itself need not silence the source at
  // once.
  Frames(1);
  EXPECT_EQ(Journal().back().kind, AudioEvent::Kind::Stop);
  EXPECT_EQ(Journal().back().source, "Awake");

  AudioSource& silent = NewSource();
  silent.SetClip({});
  silent.Play();
  EXPECT_FALSE(silent.IsPlaying()) << "nothing plays without a clip";
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
