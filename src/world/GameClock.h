#pragma once
// The game time the world's components run on (scaled, paused with the game), read from the current runtime.

#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::World {

inline double GameTime() { return Platform::Runtime::Current().Get<Platform::FrameTime>().Time(); }

}  // namespace Kelvox::World
