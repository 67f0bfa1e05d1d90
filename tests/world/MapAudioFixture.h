/*
 * Supplies the sound, music, effect and item tables that the map audio tests look up, together
 * with the clips those tables name. StartAudio runs the whole sequence: it adopts the pack, adds
 * the player and camera, adds the component and runs one frame. A test that needs a different
 * scene calls AdoptAudio and builds the rest itself.
 */
#pragma once
// A core pack holding the imported sound set with a few clips, and a scene with a player, a main camera and the
// map audio component, started by one frame.

#include <functional>
#include <string>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/FrameTime.h"
#include "world/OriginalMapAudio.h"
#include "world/WorldFixture.h"

namespace Kelvox::World::Testing {

class MapAudioFixture : public WorldFixture {
 protected:
  // Clip assets are named "Audio/" + the file name of their key.
  static json Sound(const std::string& key, const std::string& clip) { return {{"key", key}, {"clip", "Audio/" + clip}}; }
  // Several entries exist for edge cases. "sound/gone.wav" names a clip the pack lacks, "CRITICAL"
  // and "critical" differ only in case, "SPIN_TOP" has a negative time, the item ranges overlap
  // from 150 to 199, and "sound/u1.wav" and "sound/d2.wav" have no sound entry.
  static json DefaultAudio() {
    return {{"sounds",
             {Sound("sound/ui/click.wav", "click"), Sound("sound/ui/type.wav", "type"),
              Sound("sound/ui/eat_potion.wav", "potion"), Sound("Sound/Hit.wav", "hit"),
              Sound("sound/long.wav", "long"), Sound("sound/crit.wav", "crit"), Sound("sound/crit2.wav", "crit2"),
              Sound("sound/fire.wav", "fire"), Sound("sound/spin.wav", "spin"), Sound("sound/d1.wav", "d1"),
              Sound("sound/u2.wav", "u2"), Sound("sound/ui/drop.wav", "drop"), Sound("sound/gone.wav", "absent")}},
            {"music", {Sound("kvbg.mp3", "kvbg"), Sound("town.mp3", "town"), Sound("battle.mp3", "battle")}},
            {"effects",
             {{{"key", "CRITICAL"},
               {"events", {{{"time", 0}, {"sound", "sound/crit.wav"}}, {{"time", 0.5}, {"sound", "sound/crit2.wav"}}}}},
              {{"key", "critical"}, {"events", {{{"time", 0}, {"sound", "sound/fire.wav"}}}}},
              {{"key", "FIRECRACKER"}, {"events", {{{"time", 0}, {"sound", "sound/fire.wav"}}}}},
              {{"key", "SPIN_TOP"}, {"events", {{{"time", -1}, {"sound", "sound/spin.wav"}}}}}}},
            {"items",
             {{{"first", 100}, {"last", 199}, {"use", "sound/u1.wav"}, {"drop", "sound/d1.wav"}},
              {{"first", 150}, {"last", 300}, {"use", "sound/u2.wav"}, {"drop", "sound/d2.wav"}}}}};
  }
  // Tests that adopt more than one pack pass a different file name for each.
  void AdoptAudio(const json& audio, const std::string& file = "core.pack") {
    AdoptCore([&](Platform::PackWriter& w) {
      AddData(w, std::string(OriginalAudioData::ResourceName), OriginalAudioData::TypeName, audio);
      for (const char* clip : {"click", "type", "potion", "hit", "crit", "crit2", "fire", "spin", "d1", "u2", "drop",
                               "kvbg", "town", "battle", "water", "fall"}) {
        AddClip(w, std::string("Audio/") + clip, 1);
      }
      // Ten seconds keeps a voice busy while the one-second clips run out.
      AddClip(w, "Audio/long", 10);
      if (extraContent) extraContent(w);
    }, file);
  }

  // The player must exist before the frame that starts the component, which otherwise switches
  // itself off.
  OriginalMapAudio& StartAudio(const json& audio = DefaultAudio()) {
    AdoptAudio(audio);
    player = &AddPlayer();
    camera = &AddCamera();
    mapAudio = &Scenes().CreateObject("Map audio").AddComponent<OriginalMapAudio>();
    Frames(1);
    return *mapAudio;
  }
  const Platform::FrameTime& Time() { return Get<Platform::FrameTime>(); }
  // A null source or clip yields an empty string, so a test can compare names without checking for
  // null first.
  static std::string ClipOf(const Platform::AudioSource* source) {
    return source != nullptr && source->Clip().Get() != nullptr ? source->Clip()->Name() : "";
  }

  // More entries for the pack AdoptAudio writes.
  std::function<void(Platform::PackWriter&)> extraContent;
  // These three stay null until StartAudio or the test sets them, and they do not keep their
  // objects alive.
  Platform::SceneObject* player = nullptr;
  Platform::Camera* camera = nullptr;
  OriginalMapAudio* mapAudio = nullptr;
};

}  // namespace Kelvox::World::Testing
