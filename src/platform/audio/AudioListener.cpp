/*
 * Registers a listener when it awakes; whether it is enabled is tested later, when listeners are
 * listed.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Platform {

void AudioListener::Awake() { Runtime::Current().Get<AudioSystem>().AddListener(*this); }

}  // namespace Kelvox::Platform
