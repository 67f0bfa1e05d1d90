/*
 * Connects device input and the frame update to the registered panels, which it points to but does
 * not own. Each frame's mouse, touch and keyboard changes are replayed in that order. A pointer
 * event goes to the panel that captured the pointer or else to the front one under it, and keys go
 * to the focused panel or else to the front one. A route per pointer remembers which panel it
 * hovers and pressed, so that a panel it leaves can be told.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/Touchscreen.h"
#include "platform/scene/Ref.h"
#include "platform/ui/DispatchScope.h"
#include "platform/ui/Panel.h"

namespace Kelvox::Platform {

UiSystem::UiSystem() = default;

UiSystem::~UiSystem() {
  // Panels can outlive the system, so their back pointers are cleared here rather than left
  // dangling.
  for (Panel* panel : panels_) panel->system_ = nullptr;
}

void UiSystem::AddPanel(Panel& panel) {
  // A second registration is ignored and does not change the panel's place among equals.
  if (std::find(panels_.begin(), panels_.end(), &panel) != panels_.end()) return;
  panels_.push_back(&panel);
  panel.system_ = this;
  if (screenSize_) panel.SetScreenSize(ScreenSize());
}

void UiSystem::RemovePanel(Panel& panel) {
  std::erase(panels_, &panel);
  std::erase(sorted_, &panel);
  panel.system_ = nullptr;
  // Each raw pointer to the panel has to go, since the caller may destroy it next. The routes
  // themselves stay, because their pointers may still be active over other panels.
  if (focusedPanel_ == &panel) focusedPanel_ = nullptr;
  for (PointerRoute& route : routes_) {
    if (route.pressed == &panel) route.pressed = nullptr;
    if (route.hovered == &panel) route.hovered = nullptr;
  }
}

Vec2 UiSystem::ScreenSize() const { return screenSize_ ? screenSize_() : Panel::DefaultScreenSize; }

void UiSystem::SortPanels() {
  sorted_ = panels_;
  // Front first; among equals the later registration is in front.
  std::reverse(sorted_.begin(), sorted_.end());
  std::stable_sort(sorted_.begin(), sorted_.end(), [](const Panel* a, const Panel* b) {
    return a->Settings()->sortingOrder > b->Settings()->sortingOrder;
  });
}

void UiSystem::Update(double unscaledTimeSeconds) {
  const Vec2 screen = ScreenSize();
  // Iterates over a copy because callbacks may add or remove panels; one added during the loop is
  // first updated on the next call.
  const std::vector<Panel*> panels = panels_;
  for (Panel* panel : panels) {
    // An earlier panel's callbacks may have removed this one.
    if (std::find(panels_.begin(), panels_.end(), panel) == panels_.end()) continue;
    if (screenSize_) panel->SetScreenSize(screen);
    panel->Update(unscaledTimeSeconds);
  }
}

void UiSystem::DispatchInput(InputSystem& input) {
  if (!ReceivesInput() || panels_.empty()) return;
  DispatchScope scope;
  const Vec2 screen = ScreenSize();
  if (screenSize_) {
    for (Panel* panel : panels_) panel->SetScreenSize(screen);
  }
  SendMouse(input);
  SendTouches(input);
  // Keys come last, so they follow whatever focus this frame's clicks and touches left behind.
  SendKeyboard(input);
}

UiSystem::PointerRoute& UiSystem::Route(int pointerId) {
  auto found = std::find_if(routes_.begin(), routes_.end(), [&](const auto& r) { return r.pointerId == pointerId; });
  if (found != routes_.end()) return *found;
  // This can move the other routes, so a returned reference must not be held across code that may
  // add or erase one.
  routes_.push_back({pointerId, nullptr, nullptr});
  return routes_.back();
}

Panel* UiSystem::PanelAt(Vec2 screenTopLeft, int pointerId) const {
  for (Panel* panel : panels_) {
    // Capture wins over position, so a drag keeps reaching its panel even when the pointer is
    // outside it.
    if (panel->CaptureOf(pointerId) != nullptr) return panel;
  }
  std::vector<Panel*> order = panels_;
  // Reversing before a stable sort puts later registrations first among equals: C with order 1,
  // then A and B with order 0, gives C, B, A.
  std::reverse(order.begin(), order.end());
  std::stable_sort(order.begin(), order.end(), [](const Panel* a, const Panel* b) {
    return a->Settings()->sortingOrder > b->Settings()->sortingOrder;
  });
  for (Panel* panel : order) {
    if (panel->Pick(panel->ScreenToPanel(screenTopLeft)) != nullptr) return panel;
  }
  return nullptr;
}

void UiSystem::RoutePointer(PointerEventType type, PointerEvent event, Vec2 screenBottomLeft) {
  // Input positions count y from the bottom and panels from the top: on a screen 1080 high, y 1000
  // becomes 80.
  const Vec2 topLeft{screenBottomLeft.x, ScreenSize().y - screenBottomLeft.y};
  Panel* panel = PanelAt(topLeft, event.pointerId);
  PointerRoute& route = Route(event.pointerId);
  // The old panels are copied out before the route is overwritten, because the comparisons below
  // need both old and new.
  Panel* hovered = route.hovered;
  Panel* pressed = route.pressed;
  route.hovered = panel;
  // Only button 0 sets the pressed panel, so pressing another button during a drag leaves it
  // alone.
  if (type == PointerEventType::Down && event.button == 0) route.pressed = panel;
  const bool ends = type == PointerEventType::Up || type == PointerEventType::Cancel;
  if (ends && event.button <= 0) route.pressed = nullptr;
  // The panel the pointer left no longer hovers anything, and a press it took cannot become a click elsewhere.
  if (hovered != nullptr && hovered != panel) hovered->ForgetPointer(event.pointerId);
  // The test against `hovered` avoids telling the same panel twice, as the line above has already
  // handled it.
  if (ends && pressed != nullptr && pressed != panel && pressed != hovered) pressed->ForgetPointer(event.pointerId);
  if (panel != nullptr) {
    event.position = panel->ScreenToPanel(topLeft);
    panel->SendPointer(type, event);
  }
  // A finished touch never comes back: its route goes with it.
  if (ends && event.kind == PointerKind::Touch) {
    std::erase_if(routes_, [&](const PointerRoute& r) { return r.pointerId == event.pointerId; });
  }
}

void UiSystem::SendMouse(InputSystem& input) {
  const Mouse* mouse = input.CurrentMouse();
  if (mouse == nullptr) return;
  for (const MouseEvent& change : mouse->EventsThisFrame()) {
    PointerEvent event;
    event.pointerId = 0;
    event.kind = PointerKind::Mouse;
    if (change.kind == MouseEvent::Kind::Scroll) {
      const Vec2 topLeft{change.position.x, ScreenSize().y - change.position.y};
      // Wheel input goes straight to the panel and leaves the routes untouched. The sign flips
      // with the y axis: a scroll of 1 is sent as -1.
      if (Panel* panel = PanelAt(topLeft, 0)) panel->SendWheel(panel->ScreenToPanel(topLeft), {0, -change.scroll});
      continue;
    }
    PointerEventType type = PointerEventType::Move;
    event.button = -1;
    if (change.kind == MouseEvent::Kind::Button) {
      const int bit = 1 << static_cast<int>(change.button);
      // Updated before the event is filled, so a down includes its own button and an up no longer
      // does: with buttons 0 and 1 held the mask is 3, and releasing 0 sends 2.
      mouseButtons_ = change.down ? (mouseButtons_ | bit) : (mouseButtons_ & ~bit);
      type = change.down ? PointerEventType::Down : PointerEventType::Up;
      event.button = static_cast<int>(change.button);
    }
    event.pressedButtons = mouseButtons_;
    RoutePointer(type, event, change.position);
  }
}

void UiSystem::SendTouches(InputSystem& input) {
  for (const Touch& touch : input.Touches().FrameTouches()) {
    PointerEvent event;
    event.pointerId = touch.id;
    event.kind = PointerKind::Touch;
    event.button = 0;
    event.deltaPosition = touch.delta;
    switch (touch.phase) {
      case TouchPhase::Began:
        event.pressedButtons = 1;
        RoutePointer(PointerEventType::Down, event, touch.position);
        break;
      case TouchPhase::Moved:
        event.pressedButtons = 1;
        event.button = -1;
        RoutePointer(PointerEventType::Move, event, touch.position);
        break;
      case TouchPhase::Ended:
        RoutePointer(PointerEventType::Up, event, touch.position);
        break;
      case TouchPhase::Canceled:
        RoutePointer(PointerEventType::Cancel, event, touch.position);
        break;
      case TouchPhase::Stationary:
        break;
    }
  }
}

Panel* UiSystem::KeyboardPanel() const {
  // The remembered panel counts only while something in it still has focus.
  if (focusedPanel_ != nullptr && focusedPanel_->Focused() != nullptr) return focusedPanel_;
  Panel* front = nullptr;
  for (Panel* panel : panels_) {
    // With >= a later registration wins a tie, the same front order that PanelAt uses. Without
    // panels the result is null.
    if (front == nullptr || panel->Settings()->sortingOrder >= front->Settings()->sortingOrder) front = panel;
  }
  return front;
}

void UiSystem::SendKeyboard(InputSystem& input) {
  const Keyboard* keyboard = input.CurrentKeyboard();
  if (keyboard == nullptr) return;
  for (const KeyboardEvent& change : keyboard->EventsThisFrame()) {
    if (change.kind == KeyboardEvent::Kind::Up) continue;
    // Looked up again for each change, since handling one key may move the focus or remove a panel
    // before the next.
    Panel* panel = KeyboardPanel();
    if (panel == nullptr) return;
    if (change.kind == KeyboardEvent::Kind::Down) {
      panel->SendKey(change.key);
    } else {
      panel->SendText(change.text);
    }
  }
}

}  // namespace Kelvox::Platform
