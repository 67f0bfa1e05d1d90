/*
 * Plays a map's music, ambience and short sounds through sources created as children of its
 * object. Start loads the data, takes over listening from the scene's other listeners and starts
 * the default music; without data or a player anchor it clears data_, which turns the play calls
 * into no-ops. Short sounds all pass through Play, which filters them and takes a voice from
 * FreeVoice. Music and ambience only get their targets elsewhere; LateUpdate moves the listener
 * and adjusts their volumes each frame. OnDestroy gives listening back.
 */
#include "world/OriginalMapAudio.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/assets/AssetNames.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/text/Utf16.h"
#include "world/PlayerAnchor.h"

namespace Kelvox::World {

namespace {

using Platform::AudioSource;
using Platform::Vec3;

Platform::Ref<OriginalMapAudio>& Active() {
  static Platform::Ref<OriginalMapAudio> instance;
  return instance;
}

// A volume that is NaN or infinite becomes silence, since std::clamp would let NaN through.
float Clamp01(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

// Lands exactly on the target once it is within one step, so a fade-out really reaches 0 and
// FadeMusic can stop the source.
float MoveTowards(float current, float target, float step) {
  if (std::fabs(target - current) <= step) return target;
  return current + (target > current ? step : -step);
}

constexpr int kMusicPriority = 0;
constexpr int kAmbiencePriority = 64;
constexpr float kVoiceMinDistance = 2;
constexpr float kVoiceMaxDistance = 50;
constexpr float kHearingRadiusSquared = OriginalMapAudio::HearingRadius * OriginalMapAudio::HearingRadius;

// The music key of a file name: the part after its last folder separator, either kind.
std::string MusicKey(std::optional<std::string_view> fileName) {
  // "bgm/town.mp3" gives "town.mp3"; a name that ends in a separator leaves nothing and falls back
  // to the default music.
  std::string key(fileName.value_or(std::string_view{}));
  std::ranges::replace(key, '\\', '/');
  if (const size_t slash = key.rfind('/'); slash != std::string::npos) key.erase(0, slash + 1);
  if (key.empty()) key = OriginalMapAudio::DefaultMusic;
  return key;
}

}  // namespace

OriginalMapAudio* OriginalMapAudio::Instance() { return Active().Get(); }

void OriginalMapAudio::Start() {
  time_ = &Platform::Runtime::Current().Get<Platform::FrameTime>();
  data_ = OriginalAudioData::Load();
  PlayerAnchor* anchor = PlayerAnchor::Find(Object().Manager());
  if (!data_ || anchor == nullptr) {
    data_ = {};
    SetEnabled(false);
    return;
  }
  Active() = Platform::Ref<OriginalMapAudio>(this);
  // Minus infinity lets the first play of each key pass the repeat check, whatever the clock
  // shows.
  history_.assign(data_->SlotCount(), -std::numeric_limits<double>::infinity());
  counts_.assign(data_->SlotCount(), 0);
  player_ = Platform::Ref<Platform::SceneObject>(anchor->AnchorObject());
  Platform::Camera* camera = Platform::Camera::Main();
  view_ = camera != nullptr ? Platform::Ref<Platform::SceneObject>(camera->Object()) : player_;

  // Must come before the component's own listener is created, or that one would be found and
  // switched off as well.
  DisplaceListeners();
  Platform::SceneObject& hearer = Object().OwnerScene().CreateObject(std::string(ListenerName), &Object());
  listener_ = Platform::Ref<Platform::AudioListener>(hearer.AddComponent<Platform::AudioListener>());

  AudioSource& music = Source(MusicName, false);
  music.SetPriority(kMusicPriority);
  music.SetLoop(true);
  music_ = Platform::Ref<AudioSource>(music);
  SetFieldMusic(std::nullopt, 1);
  CreateAmbience();
}

void OriginalMapAudio::DisplaceListeners() {
  for (Platform::AudioListener* listener : Object().OwnerScene().FindAll<Platform::AudioListener>()) {
    // Listeners that were already off are not recorded, so OnDestroy does not switch them on.
    if (!listener->Enabled()) continue;
    listener->SetEnabled(false);
    displacedListeners_.emplace_back(listener);
  }
}

// Adds one source per entry in the order of data_->ambience, because UpdateAmbience pairs the two
// lists by index. Nothing plays yet: UpdateAmbience starts a source when the player is in range,
// and it works out the distance falloff itself, hence the flat rolloff.
void OriginalMapAudio::CreateAmbience() {
  for (const OriginalAudioData::Ambience& entry : data_->ambience) {
    AudioSource& source = Source(AmbienceName, true);
    source.Object().SetPosition(entry.position);
    source.SetClip(entry.clip);
    source.SetLoop(true);
    source.SetPriority(kAmbiencePriority);
    source.SetRolloff(Platform::AudioRolloff::Flat);
    source.SetMaxDistance(entry.range);
    ambient_.emplace_back(source);
  }
}

AudioSource& OriginalMapAudio::Source(std::string_view label, bool spatial) {
  Platform::SceneObject& node = Object().OwnerScene().CreateObject(std::string(label), &Object());
  AudioSource::Fields fields;
  fields.playOnAwake = false;
  fields.spatialBlend = spatial ? 1.0f : 0.0f;
  fields.dopplerLevel = 0;
  fields.minDistance = kVoiceMinDistance;
  fields.maxDistance = kVoiceMaxDistance;
  fields.rolloff = Platform::AudioRolloff::Logarithmic;
  return node.AddComponent<AudioSource>(fields);
}

Vec3 OriginalMapAudio::PlayerPosition() const {
  const Platform::SceneObject* player = player_.Get();
  return player != nullptr ? player->Position() : Vec3{};
}

// Returns the first idle voice, or adds one while there are fewer than MaxVoices. When all 32 are
// playing, it remembers the earliest end: if that is 10.2, calls before 10.2 are turned away
// without a walk through the pool. Voices whose objects are gone are dropped before the size is
// tested, so they take up no places.
AudioSource* OriginalMapAudio::FreeVoice() {
  const double now = time_->UnscaledTime();
  if (voices_.size() >= MaxVoices && now < poolBusyUntil_) return nullptr;
  double earliestEnd = std::numeric_limits<double>::infinity();
  for (const Platform::Ref<AudioSource>& voice : voices_) {
    AudioSource* alive = voice.Get();
    if (alive == nullptr) continue;
    if (!alive->IsPlaying()) return alive;
    earliestEnd = std::min(earliestEnd, alive->EndTime());
  }
  std::erase_if(voices_, [](const Platform::Ref<AudioSource>& voice) { return !voice; });
  if (voices_.size() >= MaxVoices) {
    poolBusyUntil_ = earliestEnd;
    return nullptr;
  }
  AudioSource& voice = Source(VoiceName, true);
  voices_.emplace_back(voice);
  return &voice;
}

void OriginalMapAudio::Play(std::string_view key, Vec3 position, bool checkFrequency, bool spatial) {
  // Written as a negated comparison so that a NaN volume is turned away too.
  if (!data_ || !(soundVolume_ > 0)) return;
  // The distance needs no lookup, so crowds far away cost the least; the outcome is the same in either order.
  if (checkFrequency) {
    const Vec3 offset = position - PlayerPosition();
    // Height is left out: an offset of (30, 100, 40) gives 900 + 1600 = 2500, exactly the limit,
    // and is still heard.
    if (offset.x * offset.x + offset.z * offset.z > kHearingRadiusSquared) return;
  }
  const size_t slot = data_->SlotOf(key);
  if (slot == OriginalAudioData::NoSlot || !data_->SlotClip(slot)) return;
  if (checkFrequency) {
    const double now = time_->UnscaledTime();
    if (now - history_[slot] < RepeatSeconds) return;
    // Noted before a voice is found, so a key turned away by a full pool also waits out
    // RepeatSeconds.
    history_[slot] = now;
  }
  AudioSource* voice = FreeVoice();
  if (voice == nullptr) return;
  voice->Object().SetPosition(position);
  voice->SetSpatialBlend(spatial ? 1.0f : 0.0f);
  voice->SetVolume(Clamp01(soundVolume_));
  voice->SetClip(data_->SlotClip(slot));
  voice->Play();
  // Only sounds that got a voice reach these records; PlayCount reads the last of them.
  lastSound_.assign(key);
  ++playedEvents_;
  ++counts_[slot];
}

int OriginalMapAudio::PlayCount(std::string_view key) const {
  if (!data_) return 0;
  const size_t slot = data_->SlotOf(key);
  return slot < counts_.size() ? counts_[slot] : 0;
}

// Voices may stop while the component is disabled, so the remembered end no longer holds; 0 makes
// FreeVoice look at the pool again.
void OriginalMapAudio::OnEnable() { poolBusyUntil_ = 0; }

void OriginalMapAudio::OnDisable() { poolBusyUntil_ = 0; }

void OriginalMapAudio::PlayUI(std::string_view key) { Play(key, PlayerPosition(), false, false); }

void OriginalMapAudio::PlayItem(int32_t itemNumber, bool drop) {
  if (data_) PlayUI(data_->ItemKey(itemNumber, drop));
}

// Hands out the clip for a caller's own source, so neither the voice pool nor the volume check of
// Play applies.
Platform::AssetRef<Platform::AudioClip> OriginalMapAudio::ItemClip(int32_t itemNumber, bool drop) const {
  if (!data_) return {};
  return data_->Find(data_->ItemKey(itemNumber, drop));
}

void OriginalMapAudio::PlayEffect(std::string_view key, Vec3 position) {
  if (!data_) return;
  for (const OriginalAudioData::EffectSound& effect : data_->effects) {
    // The search goes on after a match, because several entries may share a key and all of them
    // play.
    if (effect.key != key) continue;
    for (const OriginalAudioData::TimedSound& timed : effect.events) {
      if (timed.time <= 0) {
        Play(timed.sound, position, false, true);
      } else {
        StartRoutine(PlayLater(timed.sound, position, timed.time));
      }
    }
  }
}

// Takes the sound by value because the routine outlives the call: its own copy stays valid through
// the wait. Play checks the sound volume only after the wait, so muting in the meantime silences
// the sound.
Platform::Routine OriginalMapAudio::PlayLater(std::string sound, Vec3 position, double seconds) {
  co_await Platform::WaitGameTime{seconds};
  Play(sound, position, false, true);
}

void OriginalMapAudio::PlaySpecial(int32_t type, Vec3 position, bool local) {
  constexpr int32_t kFirstPotion = 1;
  constexpr int32_t kLastPotion = 4;
  if (local && type >= kFirstPotion && type <= kLastPotion) PlayUI(PotionSound);
  switch (type) {
    case 5:
      PlayEffect("CRITICAL", position);
      break;
    case 9:
      PlayEffect("FIRECRACKER", position);
      break;
    case 10:
      PlayEffect("SPIN_TOP", position);
      break;
    default:
      break;
  }
}

void OriginalMapAudio::SetFieldMusic(std::optional<std::string_view> fileName, float volume) {
  if (!data_ || !music_) return;
  const std::string key = MusicKey(fileName);
  const Platform::AssetRef<Platform::AudioClip>& clip = data_->Find(key);
  if (!clip) {
    // The name comes from the server: the log shows it escaped and cut, and it is only ever a catalog key.
    Platform::Log::Warning(fmt::format("{}{}", MissingMusicWarning,
                                       Platform::AssetNames::Printable(
                                           Platform::Text::TruncateUtf16(key, LoggedKeyLength))));
    // Leaves before anything is changed, so an unknown name keeps the current music and its
    // volume.
    return;
  }
  fieldVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
  // The new fieldVolume_ is enough here; FadeMusic moves the playing source to it.
  if (music_->IsPlaying() && music_->Clip() == clip) return;
  if (music_->IsPlaying()) {
    if (!fadingMusic_) {
      AudioSource& crossfade = Source(CrossfadeName, false);
      crossfade.SetLoop(true);
      crossfade.SetPriority(kMusicPriority);
      fadingMusic_ = Platform::Ref<AudioSource>(crossfade);
    }
    // The playing source becomes the fading one and keeps its current volume, while the other is
    // stopped for reuse. Two sources are therefore enough: if A is still fading when B gives way
    // to C, A is cut off, B fades out and C starts in A's old source.
    std::swap(music_, fadingMusic_);
    music_->Stop();
  }
  music_->SetClip(clip);
  // Starts silent; FadeMusic raises it over the next frames.
  music_->SetVolume(0);
  music_->Play();
}

void OriginalMapAudio::LateUpdate() {
  Platform::SceneObject* player = player_.Get();
  if (player == nullptr || !data_) return;
  if (Platform::AudioListener* listener = listener_.Get()) {
    listener->Object().SetPosition(player->Position());
    const Platform::SceneObject* view = view_.Get();
    // Distances are heard from the player but directions from the camera, so left and right match
    // the view.
    listener->Object().SetRotation(view != nullptr ? view->Rotation() : player->Rotation());
  }
  // At 60 frames a second this is a step of 0.016. Unscaled time keeps fades running while game
  // time is slowed or stopped.
  FadeMusic(FadePerSecond * static_cast<float>(time_->UnscaledDeltaTime()));
  UpdateAmbience(player->Position());
}

void OriginalMapAudio::FadeMusic(float step) {
  if (AudioSource* music = music_.Get()) {
    // The target is the product of both volumes: a field volume of 0.5 and a music volume of 0.8
    // lead to 0.4. A change to either is therefore faded as well.
    music->SetVolume(MoveTowards(music->Volume(), Clamp01(fieldVolume_ * musicVolume_), step));
  }
  AudioSource* fading = fadingMusic_.Get();
  if (fading == nullptr || !fading->IsPlaying()) return;
  fading->SetVolume(MoveTowards(fading->Volume(), 0, step));
  if (fading->Volume() <= 0) fading->Stop();
}

void OriginalMapAudio::UpdateAmbience(Vec3 hearer) {
  const float soundVolume = Clamp01(soundVolume_);
  for (size_t i = 0; i < ambient_.size() && i < data_->ambience.size(); ++i) {
    AudioSource* source = ambient_[i].Get();
    if (source == nullptr) continue;
    const OriginalAudioData::Ambience& entry = data_->ambience[i];
    const float distance = Vec3::Distance(hearer, entry.position);
    // fullVolume is a fraction of the range. With a range of 20 and a fullVolume of 0.25, the
    // sound is full up to 5 units, half at 12.5 and silent from 20 on.
    const float full = entry.fullVolume * entry.range;
    const float span = entry.range - full;
    // A curve without a falling part (full volume reaching the range) is full inside the range and silent out.
    const float volume = span > 0 ? soundVolume * std::clamp(1 - (distance - full) / span, 0.0f, 1.0f)
                                  : (distance < entry.range ? soundVolume : 0.0f);
    if (distance < entry.range && volume > 0) {
      source->SetVolume(volume);
      if (!source->IsPlaying()) source->Play();
    } else {
      // Out of range or muted, the source is stopped rather than left looping at volume 0.
      source->Stop();
    }
  }
}

void OriginalMapAudio::OnDestroy() {
  // Another component may have taken the slot since; clearing it without this test would remove
  // that one from Instance().
  if (Active().Get() == this) Active().Reset();
  for (const Platform::Ref<Platform::AudioListener>& listener : displacedListeners_) {
    if (Platform::AudioListener* alive = listener.Get()) alive->SetEnabled(true);
  }
  displacedListeners_.clear();
}

}  // namespace Kelvox::World
