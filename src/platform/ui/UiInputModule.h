#pragma once
// The input system's UI input module: with a UiEventSystem as well, the keyboard, mouse and touches reach
// the panels.

#include "platform/scene/Component.h"

namespace Kelvox::Platform {

class UiInputModule : public Component {
 public:
  bool IsScript() const override { return false; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Kelvox::Platform
