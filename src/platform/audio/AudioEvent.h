#pragma once
// One line of the audio journal: what a source did, with the clip, volume and position at that moment and the
// unscaled time.

#include <string>

#include "platform/core/Vec3.h"

namespace Kelvox::Platform {

struct AudioEvent {
  enum class Kind {
    Play,
    // Stopped by a call, by disabling or by destroying the source.
    Stop,
    // A non-looping source reached the end of its clip.
    Finished,
  };
  Kind kind = Kind::Play;
  // The name of the source's object.
  std::string source{};
  std::string clip{};
  float volume = 0;
  float spatialBlend = 0;
  Vec3 position{};
  double time = 0;
};

}  // namespace Kelvox::Platform
