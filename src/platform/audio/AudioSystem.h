#pragma once
// The runtime's audio service: nothing is heard, but every play and stop goes into a journal, and once per frame
// (after the animation step) non-looping sources whose clip has run out stop, on unscaled time.

#include <span>
#include <vector>

#include "platform/audio/AudioEvent.h"
#include "platform/scene/Ref.h"

namespace Kelvox::Platform {

class AudioListener;
class AudioSource;
class FrameTime;

class AudioSystem {
 public:
  explicit AudioSystem(const FrameTime& time) : time_(&time) {}

  std::span<const AudioEvent> Journal() const { return journal_; }
  void ClearJournal() { journal_.clear(); }
  // The plays journaled so far, for assertions.
  size_t PlayCount() const;
  // Sources playing now.
  std::vector<AudioSource*> PlayingSources() const;
  // Enabled listeners on active objects.
  std::vector<AudioListener*> ActiveListeners() const;

  // Frame step: stops finished sources.
  void Tick();

 private:
  friend class AudioSource;
  friend class AudioListener;
  double Now() const;
  void Record(AudioEvent event) { journal_.push_back(std::move(event)); }
  void Started(AudioSource& source);
  void AddListener(AudioListener& listener);

  const FrameTime* time_;
  std::vector<AudioEvent> journal_;
  std::vector<Ref<AudioSource>> playing_;
  std::vector<Ref<AudioListener>> listeners_;
};

}  // namespace Kelvox::Platform
