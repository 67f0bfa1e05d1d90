#pragma once
// Shows and hides a window. On the desktop layout it only switches the display; under an ancestor carrying
// "mobile-mode" it fades and scales the window through two timed steps on the window's own UI scheduler, and a
// window on its way out takes no touches. The per-window state lives on the window itself, so it dies with it
// and a step pending on a destroyed window never runs. Static, main thread only.

#include <string_view>

#include "platform/core/Vec3.h"
#include "platform/ui/Element.h"
#include "platform/ui/ScheduledItem.h"

namespace Kelvox::World {

class MobilePanelMotion {
 public:
  static constexpr std::string_view MobileModeClass = "mobile-mode";
  // The style sheets animate opacity and scale only while this class is present.
  static constexpr std::string_view MotionClass = "mobile-panel-motion";
  static constexpr double ShowStepMs = 20;
  static constexpr double HideStepMs = 155;
  static constexpr Platform::Vec3 Rest{1, 1, 1};
  static constexpr Platform::Vec3 Recessed{0.96f, 0.96f, 1};

  // Taken from the element at its first animated change. Picking and WasEnabled are never refreshed later: a
  // caller that changes them while the element is managed here sees them restored to these first values.
  struct State {
    bool Made = false;
    bool Shown = false;
    bool WasEnabled = true;
    Platform::PickingMode Picking = Platform::PickingMode::Position;
    Platform::ScheduledItem Pending{};
  };

  MobilePanelMotion() = delete;

  // Nothing for a null element.
  static void Set(Platform::Element* element, bool shown, bool immediate = false);
  // False for null; the recorded state once the element has one; otherwise whether it is displayed.
  static bool IsOpen(const Platform::Element* element);
  // Whether the element lies below an element carrying MobileModeClass (the element itself does not count).
  static bool UnderMobileMode(const Platform::Element& element);
};

}  // namespace Kelvox::World
