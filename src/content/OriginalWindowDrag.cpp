#include "content/OriginalWindowDrag.h"

#include <algorithm>
#include <utility>

#include "platform/ui/Style.h"

namespace Kelvox::Network {

namespace {

using Platform::Element;
using Platform::Length;

constexpr int kPrimaryButton = 0;

// The window's offset along one axis, kept between the parent's start and the last offset that still shows the
// whole window (0 when the window is the larger).
float Clamped(float wanted, float parentSize, float windowSize) {
  return std::clamp(wanted, 0.0f, std::max(0.0f, parentSize - windowSize));
}

}  // namespace

OriginalWindowDrag::OriginalWindowDrag(Element& window, Element& handle) : window_(window), handle_(handle) {
  handle.SetPicking(Platform::PickingMode::Position);
  hooks_ += handle.On<Platform::PointerDownEvent>([this](Platform::PointerDownEvent& e) { Down(e); });
  hooks_ += handle.On<Platform::PointerMoveEvent>([this](Platform::PointerMoveEvent& e) { Move(e); });
  hooks_ += handle.On<Platform::PointerUpEvent>([this](Platform::PointerUpEvent& e) { Up(e); });
  hooks_ += handle.On<Platform::PointerCaptureOutEvent>([this](Platform::PointerCaptureOutEvent& e) { Lost(e); });
}

void OriginalWindowDrag::Down(Platform::PointerDownEvent& event) {
  Element* window = window_.Get();
  Element* handle = handle_.Get();
  // A press on a child of the handle (a close button in the title bar) belongs to that child. A second pointer
  // pressing during a drag would leave the first one captured with nothing to release it.
  if (event.button != kPrimaryButton || window == nullptr || event.target != handle) return;
  if (pointer_ != NoPointer) return;
  start_ = event.position;
  origin_ = window->Layout().Position();
  pointer_ = event.pointerId;
  window->BringToFront();
  handle->CapturePointer(event.pointerId);
  event.StopPropagation();
}

void OriginalWindowDrag::Move(Platform::PointerMoveEvent& event) {
  Element* window = window_.Get();
  if (pointer_ == NoPointer || event.pointerId != pointer_ || window == nullptr) return;
  const Platform::Rect parent = window->Parent() != nullptr ? window->Parent()->Layout() : Platform::Rect{};
  const Platform::Vec2 size = window->Layout().Size();
  const Platform::Vec2 wanted = origin_ + event.position - start_;
  Platform::Style& style = window->InlineStyle();
  style.right = Length::Auto();
  style.bottom = Length::Auto();
  style.left = Length::Px(Clamped(wanted.x, parent.width, size.x));
  style.top = Length::Px(Clamped(wanted.y, parent.height, size.y));
  event.StopPropagation();
}

void OriginalWindowDrag::Up(Platform::PointerUpEvent& event) {
  if (pointer_ == NoPointer || event.pointerId != pointer_) return;
  const int released = std::exchange(pointer_, NoPointer);
  if (Element* handle = handle_.Get()) handle->ReleasePointer(released);
  event.StopPropagation();
}

void OriginalWindowDrag::Lost(Platform::PointerCaptureOutEvent& event) {
  if (event.pointerId == pointer_) pointer_ = NoPointer;
}

}  // namespace Kelvox::Network
