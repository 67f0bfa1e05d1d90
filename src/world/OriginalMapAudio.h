#pragma once
// The map's audio: field music with cross-fades, positional ambience, and short sounds for the UI, items,
// effects, skills and character motions through a pool of at most 32 voices. One active instance (Instance())
// that callers check before playing; it exists from Start to destruction only when the content holds the audio
// data and the scene has a player anchor, and otherwise switches itself off.
// Short sounds are rate-limited per key (0.3 s of unscaled time, keys ignoring case) and limited to 50 units
// around the player on the ground plane when asked to be; a rejected call allocates nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetRef.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "world/OriginalAudioData.h"

namespace Kelvox::Platform {
class AudioListener;
class FrameTime;
class AudioSource;
class SceneObject;
}  // namespace Kelvox::Platform

namespace Kelvox::World {

class OriginalMapAudio : public Platform::Component {
 public:
  static constexpr size_t MaxVoices = 32;
  static constexpr double RepeatSeconds = 0.3;
  static constexpr float HearingRadius = 50;
  // The largest volume step per second of unscaled time: a full fade takes about a second.
  static constexpr float FadePerSecond = 0.96f;
  static constexpr std::string_view DefaultMusic = "kvbg.mp3";
  static constexpr std::string_view ListenerName = "Kelvox player audio listener";
  static constexpr std::string_view MusicName = "Original field music";
  static constexpr std::string_view CrossfadeName = "Original music crossfade";
  static constexpr std::string_view VoiceName = "Original character sound";
  static constexpr std::string_view AmbienceName = "Original A1 waterfall";
  static constexpr std::string_view PotionSound = "sound/ui/eat_potion.wav";
  static constexpr std::string_view MissingMusicWarning = "Original BGM is not imported: ";
  // The longest music key a warning shows, in UTF-16 units.
  static constexpr size_t LoggedKeyLength = 128;

  // The active component, or null.
  static OriginalMapAudio* Instance();

  // The core player: nothing without data, at SoundVolume 0 or for a key without a clip; with checkFrequency
  // also nothing beyond 50 units of the player or within 0.3 s of the key's last such play.
  void Play(std::string_view key, Platform::Vec3 position, bool checkFrequency, bool spatial);
  // Non-spatial, never rate-limited, at the player's position (the origin without a player).
  void PlayUI(std::string_view key);
  void PlayItem(int32_t itemNumber, bool drop);
  // Null without audio data.
  Platform::AssetRef<Platform::AudioClip> ItemClip(int32_t itemNumber, bool drop) const;
  // Every timed sound of every effect entry with exactly this key: at once, or after its time in game time
  // (the waits end with this component).
  void PlayEffect(std::string_view key, Platform::Vec3 position);
  // Types 1 to 4 play the potion sound when local; 5, 9 and 10 play the effects "CRITICAL", "FIRECRACKER" and
  // "SPIN_TOP" at the position.
  void PlaySpecial(int32_t type, Platform::Vec3 position, bool local);
  // A file name (folders by slash or backslash; empty or none: "kvbg.mp3") and a volume (clamped to 0..1; not
  // finite: 1). A new clip cross-fades; the same clip only retargets the volume.
  void SetFieldMusic(std::optional<std::string_view> fileName, float volume);

  float MusicVolume() const { return musicVolume_; }
  void SetMusicVolume(float volume) { musicVolume_ = volume; }
  float SoundVolume() const { return soundVolume_; }
  void SetSoundVolume(float volume) { soundVolume_ = volume; }
  float FieldVolume() const { return fieldVolume_; }

  const OriginalAudioData* Data() const { return data_.Get(); }
  Platform::AudioSource* Music() const { return music_.Get(); }
  Platform::AudioSource* FadingMusic() const { return fadingMusic_.Get(); }
  std::span<const Platform::Ref<Platform::AudioSource>> Ambience() const { return ambient_; }
  std::span<const Platform::Ref<Platform::AudioSource>> Voices() const { return voices_; }
  Platform::AudioListener* Listener() const { return listener_.Get(); }
  int PlayedEvents() const { return playedEvents_; }
  const std::string& LastSound() const { return lastSound_; }
  int PlayCount(std::string_view key) const;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  Platform::AudioSource& Source(std::string_view label, bool spatial);
  Platform::AudioSource* FreeVoice();
  void DisplaceListeners();
  void CreateAmbience();
  void FadeMusic(float step);
  void UpdateAmbience(Platform::Vec3 hearer);
  Platform::Vec3 PlayerPosition() const;
  Platform::Routine PlayLater(std::string sound, Platform::Vec3 position, double seconds);

  Platform::AssetRef<OriginalAudioData> data_{};
  Platform::Ref<Platform::SceneObject> player_{};
  Platform::Ref<Platform::SceneObject> view_{};
  Platform::Ref<Platform::AudioSource> music_{};
  Platform::Ref<Platform::AudioSource> fadingMusic_{};
  std::vector<Platform::Ref<Platform::AudioSource>> voices_;
  std::vector<Platform::Ref<Platform::AudioSource>> ambient_;
  const Platform::FrameTime* time_ = nullptr;
  // By the audio data's key slot: the unscaled time of the last rate-limited play, and the plays.
  std::vector<double> history_;
  std::vector<int> counts_;
  // Every voice plays until at least then (unscaled time): a full pool rejects without looking at each voice.
  // Only this component stops its voices early, and it forgets this when it is disabled.
  double poolBusyUntil_ = 0;
  std::vector<Platform::Ref<Platform::AudioListener>> displacedListeners_;
  Platform::Ref<Platform::AudioListener> listener_{};
  float fieldVolume_ = 1;
  float musicVolume_ = 1;
  float soundVolume_ = 1;
  int playedEvents_ = 0;
  std::string lastSound_;
};

}  // namespace Kelvox::World
