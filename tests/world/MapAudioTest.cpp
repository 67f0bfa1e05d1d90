/*
 * Exercises the map audio component from start to destruction: listener handover, field music and
 * its cross-fade, limits on short sounds, the voice pool, ambience, timed effects and item sounds.
 * Most tests call StartAudio, issue requests, advance time with Frames and then read either the
 * component's sources or the audio journal, which also keeps plays and stops that are already
 * over. A frame without a given length lasts 1/60 s, so the frame counts below are durations.
 * Destruction and activation are checked too, because they change the instance, the listeners and
 * the voices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "world/MapAudioFixture.h"

namespace Kelvox::World {
namespace {

using Platform::AudioEvent;
using Platform::AudioListener;
using Platform::AudioSource;
using Platform::Vec3;

class MapAudioTest : public Testing::MapAudioFixture {};

// The scene is built by hand instead of through StartAudio because the other listeners must be
// there before the component starts and takes over.
TEST_F(MapAudioTest, StartsAsTheOneInstanceWithItsOwnListenerAndFieldMusic) {
  AdoptAudio(DefaultAudio());
  auto& oldListener = Scenes().CreateObject("Old listener").AddComponent<AudioListener>();
  auto& offListener = Scenes().CreateObject("Off listener").AddComponent<AudioListener>();
  // Switched off beforehand, to show that the component later restores just the listeners it
  // switched off itself.
  offListener.SetEnabled(false);
  player = &AddPlayer({3, 0, 4});
  camera = &AddCamera();
  auto& cameraListener = camera->Object().AddComponent<AudioListener>();
  auto& audio = Scenes().CreateObject("Map audio").AddComponent<OriginalMapAudio>();
  Frames(1);

  EXPECT_EQ(OriginalMapAudio::Instance(), &audio);
  EXPECT_FALSE(oldListener.Enabled());
  EXPECT_FALSE(cameraListener.Enabled());
  const auto listeners = Audio().ActiveListeners();
  ASSERT_EQ(listeners.size(), 1u);
  EXPECT_EQ(listeners[0]->Object().Name(), OriginalMapAudio::ListenerName);
  EXPECT_EQ(listeners[0]->Object().Position(), player->Position());
  EXPECT_TRUE(Platform::Quat::Angle(listeners[0]->Object().Rotation(), camera->Object().Rotation()) < 0.01f)
      << "the listener hears with the view's rotation";

  AudioSource* music = audio.Music();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->Object().Name(), OriginalMapAudio::MusicName);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_EQ(ClipOf(music), "Audio/kvbg");
  EXPECT_TRUE(music->Loop());
  EXPECT_EQ(music->SpatialBlend(), 0);
  EXPECT_EQ(music->Priority(), 0);

  player->SetPosition({-7, 1, 2});
  Frames(1);
  EXPECT_EQ(audio.Listener()->Object().Position(), (Vec3{-7, 1, 2})) << "the listener follows the player";

  // One remembered listener goes away before the component does, so the restoring step has to cope
  // with a listener that no longer exists.
  oldListener.Object().Destroy();
  Frames(1);
  audio.Object().Destroy();
  Frames(1);
  EXPECT_EQ(OriginalMapAudio::Instance(), nullptr);
  EXPECT_TRUE(cameraListener.Enabled()) << "remembered listeners are switched on again";
  EXPECT_FALSE(offListener.Enabled()) << "one that was off stays off";
}

// The instance is the component that started last. Destroying the earlier one must leave it alone,
// so a component may clear the instance only when it is the instance itself.
TEST_F(MapAudioTest, ALaterComponentBecomesTheInstanceAndOnlyItsOwnDestructionClearsIt) {
  OriginalMapAudio& first = StartAudio();
  auto& second = Scenes().CreateObject("Second audio").AddComponent<OriginalMapAudio>();
  Frames(1);
  EXPECT_EQ(OriginalMapAudio::Instance(), &second);
  first.Object().Destroy();
  Frames(1);
  EXPECT_EQ(OriginalMapAudio::Instance(), &second);
  second.Object().Destroy();
  Frames(1);
  EXPECT_EQ(OriginalMapAudio::Instance(), nullptr);
}

// In each case the component must disable itself on its first frame, without becoming the
// instance, and later calls must pass without playing anything.
TEST_F(MapAudioTest, SwitchesItselfOffWithoutAudioDataOrPlayer) {
  struct Case {
    const char* what;
    bool data;
    bool anchor;
    bool anchorEnabled;
    bool malformed = false;
  };
  for (const Case c : {Case{"no audio data", false, true, true}, Case{"no player anchor", true, false, false},
                       Case{"a disabled anchor", true, true, false},
                       Case{"malformed audio data", true, true, true, true}}) {
    SCOPED_TRACE(c.what);
    // A file name per case keeps the packs of one test apart.
    const std::string file = std::string(c.what) + ".pack";
    if (c.data) {
      json data = DefaultAudio();
      // A string where a number belongs makes the whole data asset load as null, so this case ends
      // like the one without data.
      if (c.malformed) data["items"][0]["first"] = "100";
      AdoptAudio(data, file);
    } else {
      AdoptCore([](Platform::PackWriter& w) { AddClip(w, "Audio/kvbg"); }, file);
    }
    // The anchor and the component share this root, so destroying it clears the scene and no
    // anchor is left to serve the next case.
    Platform::SceneObject& root = Scenes().CreateObject("Case");
    if (c.anchor) root.AddComponent<Testing::TestAnchor>().SetEnabled(c.anchorEnabled);
    auto& audio = Scenes().ActiveScene().CreateObject("Map audio", &root).AddComponent<OriginalMapAudio>();
    Frames(1);
    EXPECT_EQ(OriginalMapAudio::Instance(), nullptr);
    EXPECT_FALSE(audio.Enabled());
    if (c.malformed) {
      EXPECT_TRUE(log_.Contains("KelvoxOriginalAudio (data:OriginalAudioData) loads as null: member \"first\""));
    }
    EXPECT_EQ(audio.Data(), nullptr);
    EXPECT_FALSE(audio.ItemClip(150, true)) << "no clip without audio data";
    // Requests to the disabled component are checked through the total play count, which must
    // still be 0.
    audio.PlayUI("sound/ui/click.wav");
    audio.SetFieldMusic("kvbg.mp3", 1);
    EXPECT_EQ(Audio().PlayCount(), 0u);
    root.Destroy();
    Frames(1);
  }
}

TEST_F(MapAudioTest, FieldMusicKeysAreFileNamesAndVolumesAreClamped) {
  OriginalMapAudio& audio = StartAudio();
  // Only the part after the last separator is the key, with backslashes accepted, and the volume
  // of 2 is clamped to 1.
  audio.SetFieldMusic("C:\\Kelvox\\music\\kvbg.mp3", 2);
  EXPECT_EQ(audio.FieldVolume(), 1);
  EXPECT_EQ(Plays("Audio/kvbg"), 1u) << "the clip that plays is not restarted";

  audio.SetFieldMusic("kvbg.mp3", 0.25f);
  // Two seconds are ample: at 0.96 per second, even a full change from 0 to 1 takes about 1.04 s.
  Frames(120);
  EXPECT_FLOAT_EQ(audio.Music()->Volume(), 0.25f) << "the same clip only retargets the volume";
  EXPECT_EQ(Plays("Audio/kvbg"), 1u);
  audio.SetMusicVolume(0.5f);
  Frames(60);
  // 0.25 × 0.5 = 0.125.
  EXPECT_FLOAT_EQ(audio.Music()->Volume(), 0.125f) << "field volume times the options' music volume";

  audio.SetFieldMusic("kvbg.mp3", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(audio.FieldVolume(), 1) << "a volume that is not finite counts as 1";
  // The first name switches to town, so the empty name after it has to bring kvbg back. "folder/"
  // has nothing behind its separator and is treated like the empty name.
  for (const char* name : {"music/town.mp3", "", "folder/"}) {
    audio.SetFieldMusic(name, 1);
    EXPECT_EQ(ClipOf(audio.Music()), std::string(name).empty() || std::string(name).back() == '/'
                                         ? "Audio/kvbg"
                                         : "Audio/town")
        << "'" << name << "'";
  }
  audio.SetFieldMusic(std::nullopt, 1);
  EXPECT_EQ(ClipOf(audio.Music()), "Audio/kvbg");
}

// Two sources take turns: a new clip starts at volume 0 on the source that is not current, while
// the other fades out. A third clip within the fade needs the source that is still fading, so its
// clip is cut off.
TEST_F(MapAudioTest, AChangeCrossFadesAndASecondChangeStopsTheOldest) {
  OriginalMapAudio& audio = StartAudio();
  // At 0.96 per second, 1.5 s is long enough for the first music to reach full volume.
  Frames(90);
  AudioSource* field = audio.Music();
  ASSERT_FLOAT_EQ(field->Volume(), 1);

  audio.SetFieldMusic("town.mp3", 1);
  AudioSource* town = audio.Music();
  EXPECT_NE(town, field);
  EXPECT_EQ(town->Object().Name(), OriginalMapAudio::CrossfadeName);
  EXPECT_EQ(town->Volume(), 0);
  EXPECT_EQ(audio.FadingMusic(), field);
  EXPECT_TRUE(field->IsPlaying()) << "the old music keeps playing while it fades";

  Frames(1, 0.1);
  EXPECT_NEAR(town->Volume(), 0.096f, 1e-6) << "at most 0.96 × the unscaled frame time";
  EXPECT_NEAR(field->Volume(), 1 - 0.096f, 1e-6);

  // Five frames of 0.1 s have now moved each volume by 0.48, leaving town at 0.48 and kvbg at
  // 0.52. Both are still audible when the next change arrives.
  Frames(4, 0.1);
  audio.SetFieldMusic("battle.mp3", 1);
  EXPECT_EQ(audio.Music(), field) << "the sources swap again";
  EXPECT_EQ(ClipOf(field), "Audio/battle");
  EXPECT_EQ(audio.FadingMusic(), town);
  EXPECT_TRUE(town->IsPlaying());
  // The field source already plays battle, so IsPlaying cannot tell that kvbg was stopped; the
  // journal can.
  const auto journal = Audio().Journal();
  const bool kvbgStopped = std::ranges::any_of(journal, [](const AudioEvent& e) {
    return e.kind == AudioEvent::Kind::Stop && e.clip == "Audio/kvbg";
  });
  EXPECT_TRUE(kvbgStopped) << "the oldest, still fading music stops";

  // 15 × 0.096 = 1.44, more than either source needs: town falls from 0.48 to 0 and battle rises
  // from 0 to 1.
  Frames(15, 0.1);
  EXPECT_FALSE(town->IsPlaying()) << "a fade that reaches 0 stops its source";
  EXPECT_FLOAT_EQ(field->Volume(), 1);
}

// An unknown key must leave clip, playback and field volume as they were, which is why the volume
// is first set to 0.5, a value the failed call does not pass.
TEST_F(MapAudioTest, AnUnknownMusicKeyWarnsWithASafeKeyAndKeepsTheMusic) {
  OriginalMapAudio& audio = StartAudio();
  audio.SetFieldMusic("kvbg.mp3", 0.5f);
  audio.SetFieldMusic("nothere.mp3", 1);
  EXPECT_TRUE(log_.Contains("Original BGM is not imported: nothere.mp3"));
  EXPECT_EQ(ClipOf(audio.Music()), "Audio/kvbg");
  EXPECT_TRUE(audio.Music()->IsPlaying());
  EXPECT_EQ(audio.FieldVolume(), 0.5f) << "nothing else changes";

  // The key carries a line break, a control character and 300 letters, so that a raw copy would
  // spread over two log lines. The \x01 ends its literal because a hex escape would take a
  // following "a" as another digit.
  audio.SetFieldMusic("evil\nWARNING forged\x01" + std::string(300, 'a'), 1);
  bool found = false;
  for (const auto& line : log_.Lines()) {
    if (line.text.find("forged") == std::string::npos) continue;
    found = true;
    EXPECT_EQ(line.text.find('\n'), std::string::npos) << "control characters are replaced";
    EXPECT_NE(line.text.find("evil\\x0AWARNING forged\\x01"), std::string::npos);
    EXPECT_LT(std::ranges::count(line.text, 'a'), 128) << "the logged key is cut";
  }
  // Without this the loop would pass even if no line had been logged.
  EXPECT_TRUE(found);
}

// The limits apply when the first flag is set. Keys are compared without regard to case, a repeat
// is allowed again once 0.3 s have passed, and distance is measured from the player on x and z.
TEST_F(MapAudioTest, ShortSoundsAreLimitedByKeyTimeAndGroundDistance) {
  OriginalMapAudio& audio = StartAudio();
  audio.Play("Sound/Hit.wav", {1, 0, 1}, true, true);
  Frames(12);  // 0.2 s
  audio.Play("sound/hit.WAV", {1, 0, 1}, true, true);
  EXPECT_EQ(Plays("Audio/hit"), 1u) << "the same key in another case within 0.3 s";
  Frames(6);  // 0.3 s since the first
  audio.Play("SOUND/HIT.wav", {1, 0, 1}, true, true);
  EXPECT_EQ(Plays("Audio/hit"), 2u);
  EXPECT_EQ(audio.PlayCount("sound/hit.wav"), 2);
  // The last sound keeps the caller's spelling, although counting and limiting ignore case.
  EXPECT_EQ(audio.LastSound(), "SOUND/HIT.wav");
  const int played = audio.PlayedEvents();

  // One second clears the time limit, so the next refusal can only come from distance: x 40 and z
  // 31 make about 50.6.
  Frames(60);
  audio.Play("Sound/Hit.wav", {40, 100, 31}, true, true);
  EXPECT_EQ(Plays("Audio/hit"), 2u) << "beyond 50 units on the ground plane";
  // This plays in the same frame as the refused call, so a refusal does not start the 0.3 s wait.
  // x 30 and z 40 make exactly 50.
  audio.Play("Sound/Hit.wav", {30, 200, 40}, true, true);
  EXPECT_EQ(Plays("Audio/hit"), 3u) << "exactly 50 on the ground plane, height ignored";
  // It also follows the previous hit within the same frame, so the time limit is off as well when
  // the flag is false.
  audio.Play("Sound/Hit.wav", {400, 0, 0}, false, true);
  EXPECT_EQ(Plays("Audio/hit"), 4u) << "without the frequency check distance does not count";

  audio.PlayUI("sound/ui/click.wav");
  audio.PlayUI("sound/ui/click.wav");
  EXPECT_EQ(Plays("Audio/click"), 2u) << "UI sounds are never limited";
  EXPECT_EQ(Audio().Journal().back().spatialBlend, 0);
  EXPECT_EQ(Audio().Journal().back().position, player->Position());
  // The first key is not in the table at all; the second is, but its clip is not in the pack.
  audio.Play("sound/none.wav", {}, false, false);
  audio.Play("sound/gone.wav", {}, false, false);
  // The four are two hits and two clicks; refused and skipped requests are not counted.
  EXPECT_EQ(audio.PlayedEvents(), played + 4) << "keys without a clip are skipped";

  // At volume 0 nothing is started at all, rather than a silent voice being used up.
  audio.SetSoundVolume(0);
  audio.PlayUI("sound/ui/type.wav");
  EXPECT_EQ(Plays("Audio/type"), 0u);
  audio.SetSoundVolume(2);
  audio.PlayUI("sound/ui/type.wav");
  EXPECT_EQ(Audio().Journal().back().volume, 1) << "the volume is clamped to 1";
}

TEST_F(MapAudioTest, ThePoolHoldsThirtyTwoVoicesAndReusesFinishedOnes) {
  OriginalMapAudio& audio = StartAudio();
  audio.PlayUI("sound/ui/click.wav");
  // One frame more than the one-second clip needs.
  Frames(61);
  audio.PlayUI("sound/ui/click.wav");
  EXPECT_EQ(audio.Voices().size(), 1u) << "a finished voice is reused";

  // No frame has passed since the second click, so it still holds a voice. 32 - 1 = 31 long sounds
  // fit and the last two of the 33 requests are dropped.
  for (int i = 0; i < 33; ++i) audio.PlayUI("sound/long.wav");
  EXPECT_EQ(audio.Voices().size(), OriginalMapAudio::MaxVoices);
  EXPECT_EQ(Plays("Audio/long"), 31u) << "the 33rd simultaneous voice is dropped";
  EXPECT_EQ(audio.Voices()[0]->Object().Name(), OriginalMapAudio::VoiceName);
  // The click has ended while the ten-second clips go on, so exactly one voice is free.
  Frames(61);
  audio.PlayUI("sound/long.wav");
  EXPECT_EQ(Plays("Audio/long"), 32u);
  EXPECT_EQ(audio.Voices().size(), OriginalMapAudio::MaxVoices);

  // Deactivation stops the voices but keeps them in the pool, so a full pool can play again at
  // once.
  audio.Object().SetActive(false);
  audio.Object().SetActive(true);
  audio.PlayUI("sound/long.wav");
  EXPECT_EQ(Plays("Audio/long"), 33u) << "voices stopped by deactivation are free again";
}

// Volume is full up to range × fullVolume, falls in a straight line to 0 at the range, and is
// multiplied by the sound volume. For the first source the fall runs from 15 to 30, so at 22.5 it
// is (30 - 22.5) / 15 = 0.5, and 0.25 with a sound volume of 0.5.
TEST_F(MapAudioTest, AmbienceFollowsItsDistanceCurve) {
  json data = DefaultAudio();
  data["ambience"] = {{{"clip", "Audio/water"}, {"position", {0, 0, 0}}, {"range", 30}, {"fullVolume", 0.5}},
                      {{"clip", "Audio/fall"}, {"position", {0, 0, 0}}, {"range", 20}, {"fullVolume", 1}},
                      {{"clip", "Audio/fall"}, {"position", {5, 0, 0}}, {"range", 0}, {"fullVolume", 0}}};
  OriginalMapAudio& audio = StartAudio(data);
  ASSERT_EQ(audio.Ambience().size(), 3u);
  const AudioSource& curve = *audio.Ambience()[0];
  // With fullVolume 1 the falling part has no width, so dividing by that width would be a division
  // by zero.
  const AudioSource& flat = *audio.Ambience()[1];
  EXPECT_EQ(curve.Object().Name(), OriginalMapAudio::AmbienceName);
  EXPECT_TRUE(curve.Loop());
  EXPECT_EQ(curve.Priority(), 64);
  EXPECT_EQ(curve.Rolloff(), Platform::AudioRolloff::Flat);
  EXPECT_EQ(curve.MaxDistance(), 30);

  struct Case {
    float distance;
    float soundVolume;
    bool curvePlays;
    float curveVolume;
    bool flatPlays;
    float flatVolume;
  };
  for (const Case c : {Case{10, 1, true, 1, true, 1}, Case{15, 1, true, 1, true, 1}, Case{22.5f, 1, true, 0.5f, false, 0},
                       Case{22.5f, 0.5f, true, 0.25f, false, 0}, Case{19.9f, 0.5f, true, 0.5f * (1 - 4.9f / 15), true, 0.5f},
                       Case{30, 1, false, 0, false, 0}, Case{12, 0, false, 0, false, 0}}) {
    SCOPED_TRACE(testing::Message() << "distance " << c.distance << " sound volume " << c.soundVolume);
    audio.SetSoundVolume(c.soundVolume);
    // Moving the player straight up shows that ambience uses the full distance, height included,
    // unlike the limit on short sounds.
    player->SetPosition({0, c.distance, 0});
    Frames(1);
    EXPECT_EQ(curve.IsPlaying(), c.curvePlays);
    // The volume is compared only while the source plays; out of range or at sound volume 0 the
    // source is stopped.
    if (c.curvePlays) {
      EXPECT_NEAR(curve.Volume(), c.curveVolume, 1e-5);
    }
    EXPECT_EQ(flat.IsPlaying(), c.flatPlays) << "full volume reaching the range: no NaN, full inside, silent out";
    if (c.flatPlays) {
      EXPECT_NEAR(flat.Volume(), c.flatVolume, 1e-5);
    }
    EXPECT_FALSE(audio.Ambience()[2]->IsPlaying()) << "a range of 0 is never heard";
    EXPECT_FALSE(std::isnan(flat.Volume()));
  }
}

// An event at time 0 plays within the call. A later one waits in scaled time, so slowing the game
// delays it too.
TEST_F(MapAudioTest, EffectsPlayAtOnceOrAfterTheirGameTime) {
  OriginalMapAudio& audio = StartAudio();
  audio.PlayEffect("CRITICAL", {2, 0, 2});
  EXPECT_EQ(Plays("Audio/crit"), 1u);
  EXPECT_EQ(Plays("Audio/fire"), 0u) << "effect keys compare exactly";
  EXPECT_EQ(Audio().Journal().back().position, (Vec3{2, 0, 2}));
  EXPECT_EQ(Audio().Journal().back().spatialBlend, 1);
  Get<Platform::FrameTime>().SetTimeScale(0.5f);
  // Real time has passed the event's 0.5 s but game time has not, which tells the two clocks
  // apart. The next 30 frames bring game time to 0.55 s.
  Frames(36);  // 0.6 s of real time, 0.3 s of game time
  EXPECT_EQ(Plays("Audio/crit2"), 0u);
  Frames(30);
  EXPECT_EQ(Plays("Audio/crit2"), 1u);
  Get<Platform::FrameTime>().SetTimeScale(1);

  // The second crit2 is still waiting when its component is destroyed, and 60 frames would have
  // been long enough for it.
  audio.PlayEffect("CRITICAL", {});
  audio.Object().Destroy();
  Frames(60);
  EXPECT_EQ(Plays("Audio/crit2"), 1u) << "delayed sounds end with the component";
}

TEST_F(MapAudioTest, SpecialSoundsAndItemSounds) {
  OriginalMapAudio& audio = StartAudio();
  struct Case {
    int type;
    bool local;
    const char* clip;
    size_t plays;
  };
  // Types 1 and 4 play the potion sound for the local player and 5, 9 and 10 play an effect, while
  // 0, 2 and 6 stay silent for the clip given. The two potion cases are one frame apart and both
  // play, so the 0.3 s limit does not apply to them.
  for (const Case c : {Case{1, true, "Audio/potion", 1}, Case{4, true, "Audio/potion", 1},
                       Case{2, false, "Audio/potion", 0}, Case{0, true, "Audio/potion", 0},
                       Case{5, true, "Audio/crit", 1}, Case{9, false, "Audio/fire", 1},
                       Case{10, false, "Audio/spin", 1}, Case{6, true, "Audio/crit", 0}}) {
    // Clearing the journal makes Plays count this case alone.
    Audio().ClearJournal();
    audio.PlaySpecial(c.type, {1, 0, 1}, c.local);
    EXPECT_EQ(Plays(c.clip), c.plays) << "type " << c.type << (c.local ? " local" : "");
    Frames(1);
  }

  // The flag picks the drop key when true and the use key when false. Both ends of a range belong
  // to it, 150 lies in both ranges and takes the first, and numbers outside both fall back to the
  // drop sound of the interface.
  const OriginalAudioData& data = *audio.Data();
  EXPECT_EQ(data.ItemKey(150, true), "sound/d1.wav") << "the first range that holds the number";
  EXPECT_EQ(data.ItemKey(250, false), "sound/u2.wav");
  EXPECT_EQ(data.ItemKey(100, false), "sound/u1.wav");
  EXPECT_EQ(data.ItemKey(300, true), "sound/d2.wav");
  EXPECT_EQ(data.ItemKey(99, true), "sound/ui/drop.wav");
  EXPECT_EQ(data.ItemKey(301, false), "sound/ui/drop.wav");
  ASSERT_TRUE(audio.ItemClip(150, true));
  EXPECT_EQ(audio.ItemClip(150, true)->Name(), "Audio/d1");
  EXPECT_FALSE(audio.ItemClip(150, false)) << "a key without a clip";
  audio.PlayItem(250, false);
  EXPECT_EQ(Plays("Audio/u2"), 1u);
  EXPECT_EQ(Audio().Journal().back().spatialBlend, 0) << "item sounds play as UI sounds";
}

}  // namespace
}  // namespace Kelvox::World
