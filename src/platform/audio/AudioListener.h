#pragma once
// Where sound is heard from: the engine expects one enabled listener in a scene. Listeners carry no settings;
// the audio service lists the enabled ones.

#include "platform/scene/Component.h"

namespace Kelvox::Platform {

class AudioListener : public Component {
 public:
  bool IsScript() const override { return false; }

 protected:
  void Awake() override;
};

}  // namespace Kelvox::Platform
