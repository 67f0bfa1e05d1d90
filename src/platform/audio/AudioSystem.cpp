/*
 * Keeps the audio journal and the lists of started sources and known listeners. The lists hold
 * references whose objects may be gone, so each is tested before use. Started adds a source, Tick
 * finishes those whose time is up and then prunes the list; between ticks it may still hold
 * stopped sources, which PlayingSources filters out.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/FrameTime.h"

namespace Kelvox::Platform {

double AudioSystem::Now() const { return time_->UnscaledTime(); }

size_t AudioSystem::PlayCount() const {
  return static_cast<size_t>(std::ranges::count(journal_, AudioEvent::Kind::Play, &AudioEvent::kind));
}

std::vector<AudioSource*> AudioSystem::PlayingSources() const {
  std::vector<AudioSource*> found;
  for (const Ref<AudioSource>& source : playing_) {
    if (AudioSource* alive = source.Get(); alive != nullptr && alive->IsPlaying()) found.push_back(alive);
  }
  return found;
}

std::vector<AudioListener*> AudioSystem::ActiveListeners() const {
  std::vector<AudioListener*> found;
  for (const Ref<AudioListener>& listener : listeners_) {
    if (AudioListener* alive = listener.Get(); alive != nullptr && alive->IsActiveAndEnabled()) {
      found.push_back(alive);
    }
  }
  return found;
}

void AudioSystem::Started(AudioSource& source) {
  // A source played again before the next prune is already listed and must not be added twice.
  if (std::ranges::find(playing_, Ref<AudioSource>(source)) == playing_.end()) playing_.emplace_back(source);
}

void AudioSystem::AddListener(AudioListener& listener) {
  // Clearing dead references here keeps the list from growing as listeners come and go.
  std::erase_if(listeners_, [](const Ref<AudioListener>& r) { return !r; });
  listeners_.emplace_back(listener);
}

void AudioSystem::Tick() {
  const double now = Now();
  // Finish may not add sources, but a copy keeps the walk independent of whatever the journal readers do.
  const std::vector<Ref<AudioSource>> playing = playing_;
  for (const Ref<AudioSource>& source : playing) {
    AudioSource* alive = source.Get();
    // A play ending exactly now finishes in this tick; an infinite end time is not reached.
    if (alive != nullptr && alive->IsPlaying() && now >= alive->EndTime()) alive->Finish();
  }
  // The null test must come first, as it guards the call behind it.
  std::erase_if(playing_, [](const Ref<AudioSource>& r) { return !r || !r->IsPlaying(); });
}

}  // namespace Kelvox::Platform
