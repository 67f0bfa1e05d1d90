#pragma once
// One UI document's tree and dispatcher: owns the root, picks elements under a point, routes pointer, key and
// text events (capture, clicks, focus, hover), and runs the UI update (scheduled items, geometry changes, dirty
// meshes). Constructible on its own for tests; a UiDocument makes one and registers it with the UiSystem.

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Vec2.h"
#include "platform/input/Key.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Element.h"
#include "platform/ui/Events.h"
#include "platform/ui/PanelSettings.h"

namespace Kelvox::Platform {

class UiSystem;

class Panel {
 public:
  static constexpr Vec2 DefaultScreenSize{1280, 720};

  Panel();
  explicit Panel(std::shared_ptr<PanelSettings> settings);
  ~Panel();
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  Element& Root() { return *root_; }
  const std::shared_ptr<PanelSettings>& Settings() const { return settings_; }
  void SetSettings(std::shared_ptr<PanelSettings> settings);

  // The screen in pixels; the UiSystem sets it every frame from the Screen.
  void SetScreenSize(Vec2 pixels);
  Vec2 ScreenSize() const { return screen_; }
  float Scale() const;
  Vec2 LayoutSize() const;
  // Screen pixels with the origin at the top left to panel units.
  Vec2 ScreenToPanel(Vec2 screenTopLeft) const;

  // The topmost element under the point: later siblings over earlier, children over parents.
  Element* Pick(Vec2 panelPoint);
  Element* Focused() const { return focused_; }
  Element* CaptureOf(int pointerId) const;

  // Pointer positions in the event are panel units. With `aimed`, that element is the target instead of the one
  // picked at the position (a capture still wins), for drivers acting on elements that have no rectangle.
  void SendPointer(PointerEventType type, PointerEvent event, Element* aimed = nullptr);
  void SendWheel(Vec2 panelPoint, Vec2 delta);
  // To the focused element (the root without one).
  void SendKey(Key key);
  void SendText(std::string_view text);
  // The pointer left this panel for another one: its hover ends and a press started here can no longer click.
  void ForgetPointer(int pointerId);

  void SetTextMeasurer(std::function<float(std::string_view, float)> measurer) { measurer_ = std::move(measurer); }
  float MeasureText(std::string_view text, float fontSize) const;

  // The UI update on unscaled time: due scheduled items, geometry changes, dirty meshes.
  void Update(double unscaledSeconds);
  // Unscaled seconds now, for scheduling: the UiSystem's time source, else this panel's, else the last update's.
  double Now() const;
  void SetTimeSource(std::function<double()> source) { timeSource_ = std::move(source); }

 private:
  friend class Element;
  friend class UiSystem;

  struct PointerSlot {
    int pointerId = 0;
    Ref<Element> element;
  };

  void RefreshRootLayout();
  static Element* PickIn(Element& element, Vec2 point);
  void UpdateHover(int pointerId, Element* target, const PointerEvent& event);
  void SetFocus(Element* element);
  void SetCapture(int pointerId, Element* element);
  void ClearCapture(int pointerId, bool notify);
  // Capture and focus held inside `subtree` are given up with their events, before it leaves the panel.
  void ReleaseWithin(Element& subtree);
  // The element leaves this panel: every list and slot forgets it, silently.
  void Forget(Element& element);
  void FocusFromPress(Element* target);

  void QueueGeometry(Element& element);
  void QueueRepaint(Element& element);
  void AddScheduled(Element& element);
  void RunScheduled(double now);
  void ReportGeometry();
  void Repaint();

  static std::vector<PointerSlot>::iterator FindSlot(std::vector<PointerSlot>& slots, int pointerId);

  std::shared_ptr<PanelSettings> settings_{};
  std::unique_ptr<Element> root_{};
  Vec2 screen_ = DefaultScreenSize;
  UiSystem* system_ = nullptr;
  std::function<float(std::string_view, float)> measurer_;
  std::function<double()> timeSource_;
  double lastUpdate_ = 0;

  Element* focused_ = nullptr;
  std::vector<std::pair<int, Element*>> captures_;
  std::vector<PointerSlot> pressed_{};  // the element that took each pointer's primary down
  std::vector<PointerSlot> hovered_{};

  std::vector<Element*> geometryQueue_;
  std::vector<Element*> geometrySpare_;
  std::vector<Element*> repaintQueue_;
  std::vector<Element*> scheduledElements_;
  uint64_t geometryVisit_ = 0;
  // Read by dispatches on the stack after each handler: a handler may destroy this panel.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Kelvox::Platform
