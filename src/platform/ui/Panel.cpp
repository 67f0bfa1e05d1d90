/*
 * Routes pointer, wheel, key and text input into one element tree, and in Update runs that tree's
 * timed callbacks, geometry reports and mesh generators. Pointer events go to the capture holder
 * or else to the picked element, after hover is brought up to date; keys and text go to the
 * focused element or else the root. Handlers may change the tree or destroy the panel, so
 * SendPointer and Update hold a DispatchScope, copy the shared alive flag and stop once it is
 * false. Focus, captures and the update queues hold plain pointers, which Forget takes out.
 */
#include "platform/ui/Panel.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/text/Utf16.h"
#include "platform/ui/DispatchScope.h"
#include "platform/ui/UiSystem.h"

namespace Kelvox::Platform {

namespace {

// Scheduled times are sums of frame steps; this absorbs their rounding so "20 ms after" lands on 20 ms.
constexpr double ScheduleTolerance = 1e-7;
// The default text measure: a glyph is 0.6 of the font size wide per UTF-16 unit.
constexpr float DefaultGlyphWidth = 0.6f;

// Each dispatch gets its own copy of the pointer fields, so stopping or preventing the up event
// does not mark the click built from the same source.
template <class E>
E Typed(const PointerEvent& from) {
  E event;
  static_cast<PointerEvent&>(event) = from;
  return event;
}

void Erase(std::vector<Element*>& list, Element* element) {
  list.erase(std::remove(list.begin(), list.end(), element), list.end());
}

}  // namespace

Panel::Panel() : Panel(std::make_shared<PanelSettings>()) {}

Panel::Panel(std::shared_ptr<PanelSettings> settings)
    : settings_(settings ? std::move(settings) : std::make_shared<PanelSettings>()),
      root_(std::make_unique<Element>("root")) {
  root_->SetFocusable(false);
  root_->JoinPanel(this);
  RefreshRootLayout();
}

// The flag goes false first: calls further up the stack hold their own copy of the shared pointer
// and return on seeing it, without touching the destroyed members.
Panel::~Panel() {
  *alive_ = false;
  if (system_ != nullptr) system_->RemovePanel(*this);
  root_->LeavePanel();
  // A handler of this panel's own dispatch may be destroying it: the tree then outlives it until that unwinds.
  root_->MarkDying();
  DispatchScope::Bury(std::move(root_));
}

void Panel::SetSettings(std::shared_ptr<PanelSettings> settings) {
  settings_ = settings ? std::move(settings) : std::make_shared<PanelSettings>();
  RefreshRootLayout();
}

void Panel::SetScreenSize(Vec2 pixels) {
  screen_ = pixels;
  RefreshRootLayout();
}

// LayoutSize and ScreenToPanel divide by this, so a scale that is not positive counts as 1. At
// scale 2, screen point (200, 100) is panel point (100, 50).
float Panel::Scale() const {
  const float scale = settings_->ScaleFor(screen_);
  return scale > 0 ? scale : 1.0f;
}

Vec2 Panel::LayoutSize() const { return screen_ / Scale(); }

Vec2 Panel::ScreenToPanel(Vec2 screenTopLeft) const { return screenTopLeft / Scale(); }

void Panel::RefreshRootLayout() {
  const Vec2 size = LayoutSize();
  root_->SetLayout({0, 0, size.x, size.y});
}

// A measurer, when set, replaces the estimate entirely. Without one, 10 UTF-16 units at font size
// 20 measure 10 * 0.6 * 20 = 120.
float Panel::MeasureText(std::string_view text, float fontSize) const {
  if (measurer_) return measurer_(text, fontSize);
  return static_cast<float>(Text::Utf16Units(text)) * DefaultGlyphWidth * fontSize;
}

// The system's clock wins over the panel's own. With neither, time stands at the last Update, so a
// delay counts from there.
double Panel::Now() const {
  if (system_ != nullptr && system_->HasTimeSource()) return system_->Now();
  if (timeSource_) return timeSource_();
  return lastUpdate_;
}

// Picking -----------------------------------------------------------------------------------------------------

Element* Panel::Pick(Vec2 point) {
  RefreshRootLayout();
  return PickIn(*root_, point);
}

// Depth-first, with the last child tried first, so among overlapping siblings the later one wins,
// and a child wins over its parent. An element that is not displayed takes its subtree out; one
// that is merely hidden or ignores picking can still have its children hit.
Element* Panel::PickIn(Element& element, Vec2 point) {
  if (!element.Displayed() || !element.SubtreeBounds().Contains(point)) return nullptr;
  const bool inside = element.WorldBound().Contains(point);
  if (inside || !element.clipsChildren_) {
    for (auto it = element.children_.rbegin(); it != element.children_.rend(); ++it) {
      if (Element* hit = PickIn(**it, point)) return hit;
    }
  }
  const bool pickable =
      element.picking_ == PickingMode::Position && element.style_.visibility != Visibility::Hidden;
  return inside && pickable ? &element : nullptr;
}

// Pointer routing ---------------------------------------------------------------------------------------------

std::vector<Panel::PointerSlot>::iterator Panel::FindSlot(std::vector<PointerSlot>& slots, int pointerId) {
  return std::find_if(slots.begin(), slots.end(), [pointerId](const PointerSlot& s) { return s.pointerId == pointerId; });
}

Element* Panel::CaptureOf(int pointerId) const {
  for (const auto& [id, element] : captures_) {
    if (id == pointerId) return element;
  }
  return nullptr;
}

void Panel::SendPointer(PointerEventType type, PointerEvent event, Element* aimed) {
  // Elements that handlers remove stay allocated until this scope unwinds, so the plain target
  // pointer remains usable across the hover and pointer dispatches.
  DispatchScope scope;
  const std::shared_ptr<bool> alive = alive_;
  Element* picked = aimed != nullptr && aimed->panel_ == this ? aimed : Pick(event.position);
  const Ref<Element> pickedRef(picked);
  Element* captured = CaptureOf(event.pointerId);
  // A capture redirects the event but not the pick: pickedRef still says what lies under the
  // pointer, which the click test needs.
  Element* target = captured != nullptr ? captured : picked;
  UpdateHover(event.pointerId, target, event);
  if (!*alive) return;
  const bool primary = event.button == 0;
  const int id = event.pointerId;
  switch (type) {
    case PointerEventType::Down: {
      if (target == nullptr) return;
      auto down = Typed<PointerDownEvent>(event);
      target->Send(down);
      if (!*alive) return;
      if (primary) {
        if (auto slot = FindSlot(pressed_, id); slot != pressed_.end()) pressed_.erase(slot);
        // Replaces an older press of the same pointer. The press is recorded even if the down was
        // prevented; that only keeps the focus from moving.
        pressed_.push_back({id, Ref<Element>(target)});
        if (!down.IsDefaultPrevented()) FocusFromPress(target);
      }
      return;
    }
    case PointerEventType::Move: {
      if (target == nullptr) return;
      auto move = Typed<PointerMoveEvent>(event);
      target->Send(move);
      return;
    }
    case PointerEventType::Up: {
      Ref<Element> pressedElement;
      // The press is taken out before the up is sent, so it is used up whether or not a click
      // follows. Other buttons leave it in place.
      if (auto slot = FindSlot(pressed_, id); primary && slot != pressed_.end()) {
        pressedElement = slot->element;
        pressed_.erase(slot);
      }
      if (target == nullptr) break;
      auto up = Typed<PointerUpEvent>(event);
      target->Send(up);
      if (!*alive) return;
      Element* down = pressedElement.Get();
      // A click needs the down and the up on the same element (the up may land on one of its children).
      if (down != nullptr && down->panel_ == this && !up.IsDefaultPrevented() && pickedRef &&
          down->Contains(pickedRef.Get())) {
        // The click goes to the pressed element, not the one under the release: press a button
        // beside its label and release on the label, and the button is clicked.
        auto click = Typed<ClickEvent>(event);
        down->Send(click);
        if (!*alive) return;
      }
      break;
    }
    case PointerEventType::Cancel: {
      if (auto slot = FindSlot(pressed_, id); slot != pressed_.end()) pressed_.erase(slot);
      if (target != nullptr) {
        auto cancel = Typed<PointerCancelEvent>(event);
        target->Send(cancel);
        if (!*alive) return;
      }
      // The holder hears of the cancel first and of its lost capture second.
      ClearCapture(id, true);
      break;
    }
  }
  // A finished touch is gone for good: its capture and hover end with it.
  if (event.kind == PointerKind::Touch && *alive) {
    // Down and Move have returned by now, so this follows an up or a cancel. A mouse keeps its
    // hover, and after an up its capture too.
    ClearCapture(id, true);
    if (*alive) ForgetPointer(id);
  }
}

// A null target makes UpdateHover send a leave to the whole hovered chain; those events carry the
// pointer id, with the other fields at their defaults.
void Panel::ForgetPointer(int pointerId) {
  if (auto slot = FindSlot(pressed_, pointerId); slot != pressed_.end()) pressed_.erase(slot);
  PointerEvent none;
  none.pointerId = pointerId;
  UpdateHover(pointerId, nullptr, none);
}

// Only the parts of the two ancestor chains that differ get events. Going from B inside A to C,
// all under the root, B and A get a leave and C an enter, while the root gets neither. Leaves run
// from the inside out, enters from the outside in.
void Panel::UpdateHover(int pointerId, Element* target, const PointerEvent& event) {
  auto slot = FindSlot(hovered_, pointerId);
  Element* previous = slot != hovered_.end() ? slot->element.Get() : nullptr;
  if (previous == target) return;
  // Stored before any handler runs, so a nested pointer event compares against the new target.
  // Both lists below are also complete before the first dispatch, since handlers may reshape the
  // tree.
  if (slot != hovered_.end()) slot->element = Ref<Element>(target);
  else hovered_.push_back({pointerId, Ref<Element>(target)});
  std::vector<Ref<Element>> leaving;
  for (Element* e = previous; e != nullptr; e = e->parent_) {
    if (target == nullptr || !e->Contains(target)) leaving.emplace_back(e);
  }
  std::vector<Ref<Element>> entering;
  for (Element* e = target; e != nullptr; e = e->parent_) {
    if (previous == nullptr || !e->Contains(previous)) entering.emplace_back(e);
  }
  const std::shared_ptr<bool> alive = alive_;
  for (const Ref<Element>& e : leaving) {
    if (!*alive) return;
    if (e && e->panel_ == this) {
      auto leave = Typed<PointerLeaveEvent>(event);
      e->Send(leave);
    }
  }
  for (auto it = entering.rbegin(); it != entering.rend(); ++it) {
    if (!*alive) return;
    if (*it && (*it)->panel_ == this) {
      auto enter = Typed<PointerEnterEvent>(event);
      (*it)->Send(enter);
    }
  }
}

// The wheel goes to whatever lies under the point, even while a pointer is captured.
void Panel::SendWheel(Vec2 panelPoint, Vec2 delta) {
  Element* target = Pick(panelPoint);
  if (target == nullptr) return;
  WheelEvent wheel;
  wheel.position = panelPoint;
  wheel.delta = delta;
  target->Send(wheel);
}

// Keys and focus ----------------------------------------------------------------------------------------------

void Panel::SendKey(Key key) {
  DispatchScope scope;
  // With nothing focused the root gets the key, so handlers there still see it.
  Ref<Element> target(focused_ != nullptr ? focused_ : root_.get());
  KeyDownEvent down;
  down.key = key;
  target->Send(down);
  if (down.IsDefaultPrevented() || (key != Key::Enter && key != Key::NumpadEnter)) return;
  // The submit goes to the element that got the key, even if a handler moved the focus meanwhile,
  // but not once that element is gone or has left this panel.
  if (!target || target->dying_ || target->panel_ != this) return;
  NavigationSubmitEvent submit;
  target->Send(submit);
}

void Panel::SendText(std::string_view text) {
  if (text.empty()) return;
  Element* target = focused_ != nullptr ? focused_ : root_.get();
  TextInputEvent input;
  input.text = std::string(text);
  target->Send(input);
}

void Panel::SetFocus(Element* element) {
  if (focused_ == element) return;
  DispatchScope scope;
  Ref<Element> previous(focused_);
  // Set before the blur is sent, so blur handlers already see the new focus and may move it again.
  focused_ = element;
  if (element != nullptr && system_ != nullptr) system_->SetFocusedPanel(this);
  if (previous && previous->panel_ == this) {
    BlurEvent blur;
    previous->Send(blur);
  }
  // If a blur handler moved the focus elsewhere, the nested call has dealt with that, and this
  // element must not be told it has the focus.
  if (element != nullptr && focused_ == element) {
    FocusEvent focus;
    element->Send(focus);
  }
}

// The nearest focusable, enabled element from the target upwards takes the focus; when there is
// none, the press clears it.
void Panel::FocusFromPress(Element* target) {
  for (Element* e = target; e != nullptr; e = e->parent_) {
    if (e->focusable_ && e->EnabledInHierarchy()) {
      e->Focus();
      return;
    }
  }
  SetFocus(nullptr);
}

void Panel::SetCapture(int pointerId, Element* element) {
  Element* previous = CaptureOf(pointerId);
  if (previous == element) return;
  // The old holder's handler runs while the pointer has no holder; the new one is recorded
  // afterwards.
  if (previous != nullptr) ClearCapture(pointerId, true);
  captures_.emplace_back(pointerId, element);
}

void Panel::ClearCapture(int pointerId, bool notify) {
  const auto found =
      std::find_if(captures_.begin(), captures_.end(), [pointerId](const auto& c) { return c.first == pointerId; });
  if (found == captures_.end()) return;
  Element* element = found->second;
  // Erased before the event goes out, so a handler that clears the same pointer again finds
  // nothing and the calls do not recurse.
  captures_.erase(found);
  if (!notify) return;
  PointerCaptureOutEvent out;
  out.pointerId = pointerId;
  element->Send(out);
}

void Panel::ReleaseWithin(Element& subtree) {
  DispatchScope scope;
  std::vector<int> lost;
  for (const auto& [id, element] : captures_) {
    if (subtree.Contains(element)) lost.push_back(id);
  }
  // The ids were copied because clearing edits captures_. Each holder is looked up again, as an
  // earlier handler may have released the pointer or passed it to an element outside the subtree.
  for (int id : lost) {
    if (Element* holder = CaptureOf(id); holder != nullptr && subtree.Contains(holder)) ClearCapture(id, true);
  }
  if (focused_ != nullptr && subtree.Contains(focused_)) SetFocus(nullptr);
}

// Sends no events. The lists here hold plain pointers that would dangle after the element's
// destruction; hover and press slots hold a Ref and need no cleaning here.
void Panel::Forget(Element& element) {
  if (focused_ == &element) focused_ = nullptr;
  std::erase_if(captures_, [&](const auto& c) { return c.second == &element; });
  if (element.geometryQueued_) {
    Erase(geometryQueue_, &element);
    element.geometryQueued_ = false;
  }
  if (element.repaintQueued_) {
    Erase(repaintQueue_, &element);
    element.repaintQueued_ = false;
  }
  if (element.inScheduleList_) {
    Erase(scheduledElements_, &element);
    element.inScheduleList_ = false;
  }
}

// The UI update -----------------------------------------------------------------------------------------------

void Panel::QueueGeometry(Element& element) {
  element.geometryQueued_ = true;
  geometryQueue_.push_back(&element);
}

// Does not test the flag itself: the caller must, or the element is listed twice and its generator
// runs twice in one update.
void Panel::QueueRepaint(Element& element) {
  element.repaintQueued_ = true;
  repaintQueue_.push_back(&element);
}

void Panel::AddScheduled(Element& element) {
  const double now = Now();
  // An entry gets its due time once, from this panel's clock: a delay of 0.5 s added at 10 s is
  // due at 10.5 s. Entries already timed keep theirs.
  for (const auto& entry : element.scheduled_) {
    if (entry->timed) continue;
    entry->dueAt = now + entry->delaySeconds;
    entry->timed = true;
  }
  if (element.inScheduleList_) return;
  element.inScheduleList_ = true;
  scheduledElements_.push_back(&element);
}

void Panel::Update(double unscaledSeconds) {
  DispatchScope scope;
  const std::shared_ptr<bool> alive = alive_;
  lastUpdate_ = unscaledSeconds;
  RefreshRootLayout();
  // The order lets one update settle everything: callbacks may move elements, the geometry pass
  // reports those moves and queues repaints, and the repaint comes last.
  RunScheduled(unscaledSeconds);
  if (!*alive) return;
  ReportGeometry();
  if (!*alive) return;
  Repaint();
}

void Panel::RunScheduled(double now) {
  using Entry = ScheduledItem::Entry;
  // Collected before any callback runs, so entries scheduled by a callback wait for the next
  // update; the shared pointers keep dropped entries alive meanwhile.
  std::vector<std::shared_ptr<Entry>> due;
  for (Element* element : scheduledElements_) {
    for (const auto& entry : element->scheduled_) {
      if (!entry->done && !entry->paused && entry->timed && entry->dueAt <= now + ScheduleTolerance) {
        due.push_back(entry);
      }
    }
  }
  std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
    return a->dueAt != b->dueAt ? a->dueAt < b->dueAt : a->sequence < b->sequence;
  });
  const std::shared_ptr<bool> alive = alive_;
  for (const auto& entry : due) {
    Element* owner = entry->owner;
    // An earlier callback may have paused or dropped this one, or detached its element.
    if (entry->done || entry->paused || owner == nullptr || owner->panel_ != this || owner->dying_) continue;
    entry->running = true;
    try {
      entry->callback();
    } catch (const std::exception& error) {
      Log::Error(fmt::format("A scheduled UI callback on \"{}\" failed: {}", owner->name_, error.what()));
    }
    if (!*alive) return;
    entry->running = false;
    // A negative interval means run once. Repeats count from now, not from the old due time, so
    // missed periods do not pile up: due at 5.0 s with an interval of 0.1 s but run at 5.35 s, the
    // next is due at 5.45 s. A callback that threw is still rescheduled.
    if (entry->intervalSeconds >= 0 && !entry->done) {
      entry->dueAt = now + entry->intervalSeconds;
    } else {
      entry->done = true;
    }
  }
  // Elements with nothing left to run leave the list, and the cleared flag lets AddScheduled list
  // them again; paused entries keep their element listed.
  std::erase_if(scheduledElements_, [](Element* element) {
    std::erase_if(element->scheduled_, [](const auto& entry) { return entry->done; });
    if (!element->scheduled_.empty()) return false;
    element->inScheduleList_ = false;
    return true;
  });
}

void Panel::ReportGeometry() {
  struct Change {
    Ref<Element> element;
    Rect oldRect;
    Rect newRect;
  };
  // The queue's buffer comes back after the walk, so that a panel whose elements move every frame (labels over
  // actors) queues them without allocating.
  std::vector<Element*> queue = std::move(geometrySpare_);
  queue.clear();
  queue.swap(geometryQueue_);
  for (Element* element : queue) element->geometryQueued_ = false;
  // A fresh number per walk marks visited elements without a reset, so one reached both from the
  // queue and through its parent is handled once.
  const uint64_t visit = ++geometryVisit_;
  std::vector<Change> changes;
  std::vector<Element*> stack;
  for (Element* start : queue) {
    stack.push_back(start);
    while (!stack.empty()) {
      Element* e = stack.back();
      stack.pop_back();
      if (e->geometryVisit_ == visit) continue;
      e->geometryVisit_ = visit;
      const Rect now = e->WorldBound();
      // An unchanged rectangle leaves its children where they were, unless they were queued themselves.
      if (e->reported_ && now == e->reportedWorld_) continue;
      // The first report has an empty old rectangle.
      changes.push_back({Ref<Element>(e), e->reported_ ? e->reportedWorld_ : Rect{}, now});
      e->reportedWorld_ = now;
      e->reported_ = true;
      if (e->meshGenerator_ && !e->repaintQueued_) QueueRepaint(*e);
      stack.insert(stack.end(), e->children_.begin(), e->children_.end());
    }
  }
  geometrySpare_ = std::move(queue);
  const std::shared_ptr<bool> alive = alive_;
  // Handlers run only after the walk, so they can reshape the tree freely; each Ref shows whether
  // its element still exists.
  for (const Change& change : changes) {
    Element* e = change.element.Get();
    if (e == nullptr || e->panel_ != this || e->dying_) continue;
    e->OnGeometryChanged();
    GeometryChangedEvent event;
    event.oldRect = change.oldRect;
    event.newRect = change.newRect;
    e->Send(event);
    if (!*alive) return;
  }
}

void Panel::Repaint() {
  std::vector<Element*> queue;
  // Swapped out first, so a repaint requested by a generator waits for the next update instead of
  // extending this loop.
  queue.swap(repaintQueue_);
  std::vector<Ref<Element>> elements;
  elements.reserve(queue.size());
  for (Element* element : queue) {
    element->repaintQueued_ = false;
    elements.emplace_back(element);
  }
  for (const Ref<Element>& ref : elements) {
    Element* e = ref.Get();
    if (e == nullptr || e->panel_ != this || !e->meshGenerator_) continue;
    MeshCapture fresh;
    fresh.generation = e->mesh_.generation + 1;
    MeshWriter writer(*e, fresh);
    try {
      e->meshGenerator_(writer);
    } catch (const std::exception& error) {
      Log::Error(fmt::format("The mesh of \"{}\" failed: {}", e->name_, error.what()));
    }
    // Replaces the old mesh even after a failure: draws finished before the exception are kept,
    // and the generation still goes up by one.
    e->mesh_ = std::move(fresh);
  }
}

}  // namespace Kelvox::Platform
