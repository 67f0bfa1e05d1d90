#pragma once
// The UI service: holds the panels (one per UiDocument), routes device input to them and runs their per-frame
// update (scheduled items, geometry changes, dirty meshes).

#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/Vec2.h"
#include "platform/ui/Events.h"

namespace Kelvox::Platform {

class InputSystem;
class Panel;

class UiSystem {
 public:
  UiSystem();
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // Frame step 4. Does nothing unless an event system and an input module are loaded (they count themselves in),
  // so the runtime may call it every frame. The mouse is pointer 0, each touch its own id; keys and text go to
  // the panel holding the focus.
  void DispatchInput(InputSystem& input);
  // Frame step 7, on unscaled time.
  void Update(double unscaledTimeSeconds);

  // Panels register themselves while they are live; among equal sorting orders the later one is in front.
  void AddPanel(Panel& panel);
  void RemovePanel(Panel& panel);
  std::span<Panel* const> Panels() const { return panels_; }
  // The panel a device pointer at this screen point (origin top left) reaches: the capturing one, else the
  // frontmost one that picks an element there.
  Panel* PanelAt(Vec2 screenTopLeft, int pointerId) const;

  // The UiEventSystem and UiInputModule markers count themselves in and out.
  void AddEventSystem() { ++eventSystems_; }
  void RemoveEventSystem() { --eventSystems_; }
  void AddInputModule() { ++inputModules_; }
  void RemoveInputModule() { --inputModules_; }
  bool ReceivesInput() const { return eventSystems_ > 0 && inputModules_ > 0; }

  // The screen in pixels. Pointer positions arrive with the origin at the bottom left and are flipped with the
  // height. UiDocument installs a source reading the Screen; without one the panels keep their own size.
  void SetScreenSizeSource(std::function<Vec2()> source) { screenSize_ = std::move(source); }
  Vec2 ScreenSize() const;
  // Unscaled seconds now, for the panels' schedules. UiDocument installs the runtime's frame time.
  void SetTimeSource(std::function<double()> source) { time_ = std::move(source); }
  bool HasTimeSource() const { return static_cast<bool>(time_); }
  double Now() const { return time_ ? time_() : 0; }

 private:
  friend class Panel;
  struct PointerRoute {
    int pointerId = 0;
    Panel* pressed = nullptr;  // took the down
    Panel* hovered = nullptr;
  };

  void SetFocusedPanel(Panel* panel) { focusedPanel_ = panel; }
  void SortPanels();
  void RoutePointer(PointerEventType type, PointerEvent event, Vec2 screenBottomLeft);
  PointerRoute& Route(int pointerId);
  void SendKeyboard(InputSystem& input);
  void SendMouse(InputSystem& input);
  void SendTouches(InputSystem& input);
  Panel* KeyboardPanel() const;

  std::vector<Panel*> panels_;
  std::vector<Panel*> sorted_;
  std::vector<PointerRoute> routes_{};
  Panel* focusedPanel_ = nullptr;
  int eventSystems_ = 0;
  int inputModules_ = 0;
  int mouseButtons_ = 0;
  std::function<Vec2()> screenSize_;
  std::function<double()> time_;
};

}  // namespace Kelvox::Platform
