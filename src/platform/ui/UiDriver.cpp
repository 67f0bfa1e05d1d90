/*
 * Looks elements up by name under one root and turns each request into pointer, key or text input
 * on the root's panel, or into a direct value change for sliders and dropdowns. An unknown name or
 * a wrong kind throws, while an element that is hidden, disabled or off any panel is skipped
 * silently. Pointer requests go through Send, which remembers each pointer's last position between
 * calls.
 */
#include "platform/ui/UiDriver.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Error.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Slider.h"

namespace Kelvox::Platform {

Element& UiDriver::Get(std::string_view name) {
  Element* found = root_->Find(name);
  if (found == nullptr) {
    throw Error(ErrorKind::Argument, fmt::format("No element named \"{}\" under \"{}\"", name, root_->Name()));
  }
  return *found;
}

void UiDriver::WrongType(std::string_view name) {
  throw Error(ErrorKind::Argument, fmt::format("The element \"{}\" is not of the expected kind", name));
}

// Asked of the root on every use, so the driver may be created before the root is attached and
// follows it to another panel.
Panel& UiDriver::RequirePanel() {
  Panel* panel = root_->GetPanel();
  if (panel == nullptr) {
    throw Error(ErrorKind::InvalidOperation, fmt::format("\"{}\" is not attached to a panel", root_->Name()));
  }
  return *panel;
}

bool UiDriver::Reachable(const Element& element) const {
  return element.GetPanel() != nullptr && element.VisibleInHierarchy() && element.EnabledInHierarchy();
}

bool UiDriver::LaidOut(const Element& element) {
  // An element without an area cannot be hit by position, so Press and Click hand it over as the
  // explicit target instead.
  const Rect bound = element.WorldBound();
  return element.HasLayout() && bound.width > 0 && bound.height > 0;
}

Vec2 UiDriver::Centre(std::string_view name) { return Get(name).WorldBound().Center(); }

UiDriver::Pointer& UiDriver::Track(int pointerId) {
  auto found = std::find_if(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.id == pointerId; });
  if (found != pointers_.end()) return *found;
  // Adding an entry can move the others, so a reference from Track must not be kept across another
  // call to it.
  pointers_.push_back({pointerId, 0, {}});
  return pointers_.back();
}

void UiDriver::Send(PointerEventType type, int pointerId, int button, Vec2 position, Element* aimed) {
  PointerEvent event;
  event.pointerId = pointerId;
  event.kind = pointerId == 0 ? PointerKind::Mouse : PointerKind::Touch;
  event.button = button;
  event.position = position;
  event.pressedButtons = type == PointerEventType::Up ? 0 : 1 << std::max(0, button);
  Pointer& pointer = Track(pointerId);
  // Measured from this pointer's previous event: (10, 5) followed by (14, 5) gives (4, 0).
  event.deltaPosition = position - pointer.position;
  pointer.position = position;
  pointer.button = button;
  RequirePanel().SendPointer(type, event, aimed);
}

void UiDriver::Press(std::string_view name, int pointerId, int button) {
  Element& element = Get(name);
  if (!Reachable(element)) return;
  const bool laidOut = LaidOut(element);
  Send(PointerEventType::Down, pointerId, button, element.WorldBound().Center(),
       laidOut ? nullptr : &element);
  Track(pointerId).button = button;
}

void UiDriver::MoveTo(int pointerId, Vec2 panelPoint) {
  Send(PointerEventType::Move, pointerId, -1, panelPoint, nullptr);
}

void UiDriver::Release(int pointerId, Vec2 panelPoint) {
  Send(PointerEventType::Up, pointerId, Track(pointerId).button, panelPoint, nullptr);
}

void UiDriver::Click(std::string_view name) { Click(Get(name)); }

void UiDriver::Click(Element& element) {
  if (!Reachable(element)) return;
  // Position and layout state are read once, before the down, so that the up lands on the same
  // point even if a handler moves the element.
  Ref<Element> target(&element);
  const bool laidOut = LaidOut(element);
  const Vec2 at = element.WorldBound().Center();
  Send(PointerEventType::Down, 0, 0, at, laidOut ? nullptr : &element);
  // The down's handlers may have removed the element; the up then goes where the pointer is.
  Send(PointerEventType::Up, 0, 0, at, laidOut || !target ? nullptr : target.Get());
}

void UiDriver::Type(std::string_view name, std::string_view text) {
  Element& element = Get(name);
  if (!Reachable(element)) return;
  element.Focus();
  // SendText names no target, so without this check the text could reach another element when
  // focus was refused.
  if (!element.IsFocused()) return;
  RequirePanel().SendText(text);
}

void UiDriver::PressKey(Key key) { RequirePanel().SendKey(key); }

void UiDriver::Slide(std::string_view name, float value) {
  Element& element = Get(name);
  if (auto* slider = dynamic_cast<Slider*>(&element)) {
    if (Reachable(element)) slider->SetValue(value);
    return;
  }
  if (auto* slider = dynamic_cast<SliderInt*>(&element)) {
    // Rounds to the nearest integer, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    if (Reachable(element)) slider->SetValue(static_cast<int>(std::lround(value)));
    return;
  }
  WrongType(name);
}

void UiDriver::Choose(std::string_view name, int index) {
  // The lookup comes first, so a wrong kind throws even for a dropdown name that is currently
  // hidden or disabled.
  auto& dropdown = Get<Dropdown>(name);
  if (Reachable(dropdown)) dropdown.SetIndex(index);
}

}  // namespace Kelvox::Platform
