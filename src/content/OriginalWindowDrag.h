#pragma once
// Makes a window draggable by one handle element (a title bar): a primary press on the handle itself brings the
// window to the front and captures the pointer, and the window follows that pointer, kept inside its parent.
// Lives no longer than it should act: destroying it unhooks its handlers. Main thread only.

#include "platform/core/Subscription.h"
#include "platform/core/Vec2.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Element.h"
#include "platform/ui/Events.h"

namespace Kelvox::Network {

class OriginalWindowDrag {
 public:
  static constexpr int NoPointer = -1;

  OriginalWindowDrag(Platform::Element& window, Platform::Element& handle);
  OriginalWindowDrag(const OriginalWindowDrag&) = delete;
  OriginalWindowDrag& operator=(const OriginalWindowDrag&) = delete;

  // The dragging pointer's id, or NoPointer.
  int Pointer() const { return pointer_; }

 private:
  void Down(Platform::PointerDownEvent& event);
  void Move(Platform::PointerMoveEvent& event);
  void Up(Platform::PointerUpEvent& event);
  void Lost(Platform::PointerCaptureOutEvent& event);

  Platform::Ref<Platform::Element> window_{};
  Platform::Ref<Platform::Element> handle_{};
  // The window's layout position and the pointer's position when the drag began.
  Platform::Vec2 origin_{};
  Platform::Vec2 start_{};
  int pointer_ = NoPointer;
  Platform::Subscriptions hooks_{};
};

}  // namespace Kelvox::Network
