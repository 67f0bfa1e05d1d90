/*
 * Keeps the play state of one source and reports its changes to the audio system. Play works out
 * an end time and registers the source; the system's Tick calls Finish once that time is reached,
 * while Stop ends the play earlier. Each of the three journals what it did.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/assets/JsonRecord.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Error.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace Kelvox::Platform {

namespace {

AudioSystem& Audio() { return Runtime::Current().Get<AudioSystem>(); }

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

AudioRolloff RolloffNamed(const JsonRecord& record) {
  const std::string name = record.Text("rolloff");
  // An empty name selects logarithmic. The match is exact, so "Linear" throws.
  if (name.empty() || name == "logarithmic") return AudioRolloff::Logarithmic;
  if (name == "linear") return AudioRolloff::Linear;
  if (name == "flat") return AudioRolloff::Flat;
  throw Error(ErrorKind::Json, "member \"rolloff\" is not logarithmic, linear or flat");
}

}  // namespace

AudioSource::Fields AudioSource::ReadFields(const JsonRecord& record) {
  Fields fields;
  fields.clip = record.Reference<AudioClip>("clip");
  // Defaults come from the initialisers in Fields, so they are stated in one place. A stored
  // volume of 1.5 becomes 1.
  fields.volume = Clamp01(record.Float("volume", fields.volume));
  fields.pitch = record.Float("pitch", fields.pitch);
  fields.spatialBlend = Clamp01(record.Float("spatialBlend", fields.spatialBlend));
  fields.minDistance = record.Float("minDistance", fields.minDistance);
  fields.maxDistance = record.Float("maxDistance", fields.maxDistance);
  fields.priority = record.Int("priority", fields.priority);
  fields.loop = record.Bool("loop", fields.loop);
  fields.playOnAwake = record.Bool("playOnAwake", fields.playOnAwake);
  fields.dopplerLevel = record.Float("dopplerLevel", fields.dopplerLevel);
  fields.rolloff = RolloffNamed(record);
  return fields;
}

void AudioSource::SetVolume(float volume) {
  // NaN would pass through the clamp unchanged, so it has to be caught before.
  if (std::isfinite(volume)) fields_.volume = Clamp01(volume);
}

void AudioSource::SetSpatialBlend(float blend) {
  if (std::isfinite(blend)) fields_.spatialBlend = Clamp01(blend);
}

void AudioSource::Journal(AudioEvent::Kind kind) const {
  // The values are copied as they stand now, so later changes to the source do not alter the
  // entry.
  Audio().Record(AudioEvent{kind, Object().Name(), fields_.clip.Get() != nullptr ? fields_.clip->Name() : "",
                            fields_.volume, fields_.spatialBlend, Object().Position(), Audio().Now()});
}

void AudioSource::Play() {
  if (!fields_.clip || !IsActiveAndEnabled()) return;
  AudioSystem& audio = Audio();
  const float pitch = std::fabs(fields_.pitch);
  // The negated comparison catches NaN as well as zero.
  const bool endless = fields_.loop || !(pitch > 0) || !std::isfinite(pitch);
  // The sign of the pitch does not matter: 3 seconds at pitch -1.5 end 2 seconds from now. Setters
  // called during play do not move this time.
  endTime_ = endless ? std::numeric_limits<double>::infinity()
                     : audio.Now() + static_cast<double>(fields_.clip->Length()) / pitch;
  playing_ = true;
  audio.Started(*this);
  Journal(AudioEvent::Kind::Play);
}

void AudioSource::Stop() {
  // Disabling a source that is not playing therefore journals nothing.
  if (!playing_) return;
  playing_ = false;
  Journal(AudioEvent::Kind::Stop);
}

void AudioSource::Finish() {
  playing_ = false;
  Journal(AudioEvent::Kind::Finished);
}

void AudioSource::OnEnable() {
  if (fields_.playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace Kelvox::Platform
