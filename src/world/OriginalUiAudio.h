#pragma once
// Click and typing sounds for a UI document: a left click or a submit on a button clicks once per button per
// frame (not on disabled or parentless buttons, nor on loot, shop and quick slots, whose panels play their own
// sounds), and a text change types when a key went down this frame.

#include <cstdint>
#include <string_view>

#include "platform/core/Subscription.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Kelvox::Platform {
class Element;
}

namespace Kelvox::World {

class OriginalUiAudio : public Platform::Component {
 public:
  static constexpr std::string_view ClickSound = "sound/ui/click.wav";
  static constexpr std::string_view TypeSound = "sound/ui/type.wav";

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Pressed(Platform::Element* target);
  void Typed();

  Platform::Ref<Platform::Element> root_{};
  Platform::Ref<Platform::Element> previous_{};
  int64_t previousFrame_ = -1;
  Platform::Subscriptions hooks_;
};

}  // namespace Kelvox::World
