#pragma once
// A source of sound on a scene object: a clip and how it is played. Play and Stop go into the audio journal; a
// non-looping source stops by itself once its clip length over its pitch has passed in unscaled time. Disabling
// or destroying the source stops it; with PlayOnAwake it starts when enabled.

#include "platform/assets/AssetRef.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEvent.h"
#include "platform/audio/AudioRolloff.h"
#include "platform/scene/Component.h"

namespace Kelvox::Platform {

class JsonRecord;

class AudioSource : public Component {
 public:
  // The members a template may set, named as the properties.
  struct Fields {
    AssetRef<AudioClip> clip{};
    float volume = 1;
    float pitch = 1;
    float spatialBlend = 0;
    float minDistance = 1;
    float maxDistance = 500;
    int priority = 128;
    bool loop = false;
    bool playOnAwake = true;
    float dopplerLevel = 1;
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
  };
  static Fields ReadFields(const JsonRecord& record);

  AudioSource() = default;
  explicit AudioSource(const Fields& fields) : fields_(fields) {}
  bool IsScript() const override { return false; }

  // Starts from the beginning (again, when playing). Without a clip nothing plays.
  void Play();
  void Stop();
  bool IsPlaying() const { return playing_; }
  // Unscaled time at which a non-looping play ends (infinite for loops and pitch 0).
  double EndTime() const { return endTime_; }

  const AssetRef<AudioClip>& Clip() const { return fields_.clip; }
  void SetClip(AssetRef<AudioClip> clip) { fields_.clip = std::move(clip); }
  // Clamped to 0..1 as the engine does; non-finite values are ignored.
  float Volume() const { return fields_.volume; }
  void SetVolume(float volume);
  float Pitch() const { return fields_.pitch; }
  void SetPitch(float pitch) { fields_.pitch = pitch; }
  float SpatialBlend() const { return fields_.spatialBlend; }
  void SetSpatialBlend(float blend);
  float MinDistance() const { return fields_.minDistance; }
  void SetMinDistance(float distance) { fields_.minDistance = distance; }
  float MaxDistance() const { return fields_.maxDistance; }
  void SetMaxDistance(float distance) { fields_.maxDistance = distance; }
  int Priority() const { return fields_.priority; }
  void SetPriority(int priority) { fields_.priority = priority; }
  bool Loop() const { return fields_.loop; }
  void SetLoop(bool loop) { fields_.loop = loop; }
  bool PlayOnAwake() const { return fields_.playOnAwake; }
  void SetPlayOnAwake(bool play) { fields_.playOnAwake = play; }
  float DopplerLevel() const { return fields_.dopplerLevel; }
  void SetDopplerLevel(float level) { fields_.dopplerLevel = level; }
  AudioRolloff Rolloff() const { return fields_.rolloff; }
  void SetRolloff(AudioRolloff rolloff) { fields_.rolloff = rolloff; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;
  void Journal(AudioEvent::Kind kind) const;
  void Finish();

  Fields fields_{};
  bool playing_ = false;
  double endTime_ = 0;
};

}  // namespace Kelvox::Platform
