#pragma once
// Marks the scene as taking UI input; with a UiInputModule as well, device input reaches the panels.

#include "platform/scene/Component.h"

namespace Kelvox::Platform {

class UiEventSystem : public Component {
 public:
  bool IsScript() const override { return false; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Kelvox::Platform
