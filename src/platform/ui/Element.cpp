/*
 * Implements the node of the UI tree: ownership of children, cached geometry, panel membership,
 * handlers and event dispatch. A parent owns its children through raw pointers that its destructor
 * deletes, and a subtree joins or leaves a panel as a whole. Geometry is computed on demand and
 * cached; a change marks it stale and queues a check with the panel. Handlers may move or remove
 * elements while they run, so removal and dispatch work inside a DispatchScope and test dying_
 * after calling out.
 */
#include "platform/ui/Element.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/ui/DispatchScope.h"
#include "platform/ui/Panel.h"

namespace Kelvox::Platform {

namespace {

// The numbers rise across all elements of the thread, starting at 1.
uint64_t NextScheduleSequence() {
  thread_local uint64_t next = 0;
  return ++next;
}

Rect Union(const Rect& a, const Rect& b) {
  return Rect::MinMax(std::min(a.XMin(), b.XMin()), std::min(a.YMin(), b.YMin()), std::max(a.XMax(), b.XMax()),
                      std::max(a.YMax(), b.YMax()));
}

// The fallback covers both a length that is not set and one that does not resolve to a number.
float Resolved(const std::optional<Length>& length, float reference, float fallback = 0) {
  if (!length) return fallback;
  return length->Resolve(reference).value_or(fallback);
}

std::optional<float> ResolvedIfSet(const std::optional<Length>& length, float reference) {
  if (!length) return std::nullopt;
  return length->Resolve(reference);
}

// The maximum is applied first, so the minimum wins a conflict: 300 with a maximum of 100 and a
// minimum of 150 becomes 100, then 150.
float Clamp(float size, const std::optional<Length>& min, const std::optional<Length>& max, float reference) {
  if (auto upper = ResolvedIfSet(max, reference)) size = std::min(size, *upper);
  if (auto lower = ResolvedIfSet(min, reference)) size = std::max(size, *lower);
  return size;
}

// One axis of an absolute element: start inset, end inset, size, margins, against the parent's extent.
struct Axis {
  float position = 0;
  float size = 0;
};
// A set size beats the insets, two insets without a size stretch the element, and otherwise the
// laid-out size stands. In a parent of 200, insets of 10 and 30 without margins give a size of 160
// at position 10.
Axis PlaceAxis(const Style& style, bool horizontal, float parent, float laidPosition, float laidSize) {
  const auto& start = horizontal ? style.left : style.top;
  const auto& end = horizontal ? style.right : style.bottom;
  const auto& size = horizontal ? style.width : style.height;
  const float marginStart = Resolved(horizontal ? style.margin.left : style.margin.top, parent);
  const float marginEnd = Resolved(horizontal ? style.margin.right : style.margin.bottom, parent);
  const auto startValue = ResolvedIfSet(start, parent);
  const auto endValue = ResolvedIfSet(end, parent);
  Axis axis;
  if (auto fixed = ResolvedIfSet(size, parent)) {
    axis.size = *fixed;
  } else if (startValue && endValue) {
    axis.size = parent - *startValue - *endValue - marginStart - marginEnd;
  } else {
    axis.size = laidSize;
  }
  // The size must be final before the position is taken, because an element held by its end inset
  // alone is placed by it: parent 200, end 30 and size 50 give position 120. The outer max turns
  // the negative size of insets wider than the parent into 0.
  axis.size = std::max(0.0f, horizontal ? Clamp(axis.size, style.minWidth, style.maxWidth, parent)
                                        : Clamp(axis.size, style.minHeight, style.maxHeight, parent));
  // The start inset decides when both are set. If the size is set too, the end inset has no
  // effect.
  if (startValue) {
    axis.position = *startValue + marginStart;
  } else if (endValue) {
    axis.position = parent - *endValue - marginEnd - axis.size;
  } else {
    axis.position = laidPosition;
  }
  return axis;
}

}  // namespace

Element::~Element() {
  // Handles to this element go inert before its children are torn down, so their unhooks do nothing here.
  ExpireRefs();
  if (panel_ != nullptr) LeavePanel();
  // The entries are shared and may outlive the element, so their plain pointer back to it is
  // cleared.
  for (const auto& entry : scheduled_) entry->owner = nullptr;
  for (Element* child : children_) {
    // Unlinked first, so that nothing in the child's destructor can climb into this half-destroyed
    // parent.
    child->parent_ = nullptr;
    delete child;
  }
}

bool Element::EnabledInHierarchy() const {
  for (const Element* e = this; e != nullptr; e = e->parent_) {
    if (!e->enabledSelf_) return false;
  }
  return true;
}

// One hidden ancestor is enough: an element below it cannot make itself visible again.
bool Element::VisibleInHierarchy() const {
  for (const Element* e = this; e != nullptr; e = e->parent_) {
    if (!e->Displayed() || e->style_.visibility == Visibility::Hidden) return false;
  }
  return true;
}

// Tree --------------------------------------------------------------------------------------------------------

Element& Element::Insert(std::unique_ptr<Element> child, std::optional<size_t> index) {
  if (!child) throw Error(ErrorKind::Argument, "Cannot insert a null element");
  // Children go under whatever ChildHost returns, as in Adopt and Clear; InsertPhysical puts them
  // directly under this element.
  return ChildHost().Attach(std::move(child), index);
}

Element& Element::InsertPhysical(std::unique_ptr<Element> child, std::optional<size_t> index) {
  return Attach(std::move(child), index);
}

// Takes ownership and links the subtree in; an index past the end appends. parent_ is set before
// InvalidateWorld so that the new parent's bounds go stale too, and the panel is joined before the
// geometry check, which does nothing without one.
Element& Element::Attach(std::unique_ptr<Element> child, std::optional<size_t> index) {
  Element& added = *child;
  const size_t at = std::min(index.value_or(children_.size()), children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), child.release());
  added.parent_ = this;
  added.dying_ = false;
  added.InvalidateWorld();
  if (panel_ != nullptr) {
    added.JoinPanel(panel_);
    added.QueueGeometryCheck();
  }
  return added;
}

// Needs a parent, and passes the ownership that parent held to the caller. Callers run
// ReleaseWithin on the panel beforehand and then check that the element is still where it was.
std::unique_ptr<Element> Element::Detach() {
  Element* parent = parent_;
  auto& siblings = parent->children_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  parent->InvalidateBounds();
  LeavePanel();
  InvalidateWorld();
  parent_ = nullptr;
  return std::unique_ptr<Element>(this);
}

void Element::Adopt(Element& child, std::optional<size_t> index) {
  Element& container = ChildHost();
  // An element placed below itself would make a ring of parents, and every climb along parent_
  // would run forever.
  if (child.Contains(&container)) {
    throw Error(ErrorKind::Argument,
                fmt::format("Cannot adopt \"{}\" into its own subtree", child.name_));
  }
  if (child.parent_ == nullptr) {
    throw Error(ErrorKind::Argument,
                fmt::format("Cannot adopt \"{}\": it has no parent (insert new elements instead)", child.name_));
  }
  DispatchScope scope;
  Ref<Element> self(this);
  Ref<Element> moving(&child);
  if (child.panel_ != nullptr && child.panel_ != container.panel_) {
    child.panel_->ReleaseWithin(child);
    // Handlers run by the release may have destroyed either element or taken the child out
    // already; the move is then dropped.
    if (!self || !moving || child.parent_ == nullptr || child.dying_) return;
  }
  if (child.panel_ == container.panel_ && child.panel_ != nullptr) {
    // Within one panel the element keeps its focus, capture and scheduled items.
    auto& siblings = child.parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), &child));
    child.parent_->InvalidateBounds();
    // The index counts places after the child has been taken out: moving A to index 1 in A B C
    // leaves B C first, then gives B A C.
    const size_t at = std::min(index.value_or(container.children_.size()), container.children_.size());
    container.children_.insert(container.children_.begin() + static_cast<std::ptrdiff_t>(at), &child);
    child.parent_ = &container;
    child.InvalidateWorld();
    child.QueueGeometryCheck();
    return;
  }
  container.Attach(child.Detach(), index);
}

void Element::RemoveFromHierarchy() {
  if (parent_ == nullptr) return;
  // Opened before any handler can run, so the element survives until this call is done even if a
  // handler removes it first.
  DispatchScope scope;
  Ref<Element> self(this);
  Element* parent = parent_;
  if (panel_ != nullptr) panel_->ReleaseWithin(*this);
  // A capture-out or blur handler may already have moved or removed this element.
  if (!self || dying_ || parent_ != parent) return;
  std::unique_ptr<Element> detached = Detach();
  detached->MarkDying();
  DispatchScope::Bury(std::move(detached));
}

// The whole subtree is marked, so RunHandlers and Dispatch pass over elements that are still on a
// fixed path but only wait to be destroyed.
void Element::MarkDying() {
  dying_ = true;
  for (Element* child : children_) child->MarkDying();
}

void Element::Clear() {
  Element& container = ChildHost();
  // A snapshot of Refs, since each removal changes the child list and its handlers may remove or
  // move other children. Those that are gone or have another parent by then are skipped.
  std::vector<Ref<Element>> children(container.children_.begin(), container.children_.end());
  DispatchScope scope;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Element* child = it->Get(); child != nullptr && child->parent_ == &container) child->RemoveFromHierarchy();
  }
}

void Element::BringToFront() {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  const auto at = std::find(siblings.begin(), siblings.end(), this);
  // The front is the end of the child list: moving B in A B C D gives A C D B, with the others in
  // their old order.
  std::rotate(at, at + 1, siblings.end());
}

void Element::SendToBack() {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  const auto at = std::find(siblings.begin(), siblings.end(), this);
  // Moving C in A B C D gives C A B D.
  std::rotate(siblings.begin(), at, at + 1);
}

bool Element::Contains(const Element* other) const {
  for (const Element* e = other; e != nullptr; e = e->parent_) {
    if (e == this) return true;
  }
  return false;
}

// Searches depth first, each element before its children, so the earliest match in tree order
// wins. An element with the right name that fails `matches` does not end the search.
Element* Element::FindNamed(std::string_view name, bool (*matches)(Element&)) {
  if (name_ == name && matches(*this)) return this;
  for (Element* child : children_) {
    if (Element* found = child->FindNamed(name, matches)) return found;
  }
  return nullptr;
}

// The loop runs over the live child list, so visit may change the children of the element it is
// given, but not the child lists of that element's ancestors.
void Element::Walk(const std::function<void(Element&)>& visit) {
  visit(*this);
  for (Element* child : children_) child->Walk(visit);
}

// Classes -----------------------------------------------------------------------------------------------------

void Element::AddClass(std::string_view name) {
  if (!HasClass(name)) classes_.emplace_back(name);
}

void Element::RemoveClass(std::string_view name) {
  std::erase_if(classes_, [name](const std::string& c) { return c == name; });
}

void Element::EnableClass(std::string_view name, bool enabled) {
  if (enabled) {
    AddClass(name);
  } else {
    RemoveClass(name);
  }
}

bool Element::HasClass(std::string_view name) const {
  return std::find(classes_.begin(), classes_.end(), name) != classes_.end();
}

// A null sheet or one already in the list is ignored, so the order of first adding is kept.
void Element::AddStyleSheet(AssetRef<StyleSheetAsset> sheet) {
  if (sheet.Get() == nullptr) return;
  if (std::find(styleSheets_.begin(), styleSheets_.end(), sheet) == styleSheets_.end()) {
    styleSheets_.push_back(std::move(sheet));
  }
}

// Geometry ----------------------------------------------------------------------------------------------------

Style& Element::InlineStyle() {
  // The caches are dropped before the caller writes. Take the reference anew for each round of
  // changes: a write through an old one, after geometry has been read again, would leave the
  // cached boxes stale.
  InvalidateWorld();
  QueueGeometryCheck();
  return style_;
}

void Element::SetLayout(Rect inParent) {
  // hasLayout_ makes the first call count even when the rectangle equals the initial one.
  if (hasLayout_ && layout_ == inParent) return;
  layout_ = inParent;
  hasLayout_ = true;
  InvalidateWorld();
  QueueGeometryCheck();
}

// The element's own box stays where it is; its children move, and with them the bounds of its
// subtree.
void Element::SetChildrenOffset(Vec2 offset) {
  if (offset == childrenOffset_) return;
  childrenOffset_ = offset;
  InvalidateBounds();
  for (Element* child : children_) {
    child->InvalidateWorld();
    child->QueueGeometryCheck();
  }
}

Rect Element::ComputeLayout() const {
  // Outside absolute positioning the box from SetLayout is used as it is. An absolute one takes
  // from it only what the style leaves open, and measures against the parent's full box, not its
  // content rectangle.
  if (style_.position != Position::Absolute) return hasLayout_ ? layout_ : Rect{};
  const Vec2 parent = parent_ != nullptr ? parent_->Layout().Size() : Vec2{};
  const Rect laid = hasLayout_ ? layout_ : Rect{};
  const Axis x = PlaceAxis(style_, true, parent.x, laid.x, laid.width);
  const Axis y = PlaceAxis(style_, false, parent.y, laid.y, laid.height);
  return {x.position, y.position, x.size, y.size};
}

Rect Element::Layout() const {
  // Called for its side effect: it refreshes layoutCache_ along with the world box when they are
  // stale.
  WorldBound();
  return layoutCache_;
}

Rect Element::WorldBound() const {
  if (worldValid_) return world_;
  Vec2 origin;
  // The parent is brought up to date first, so a valid box implies valid boxes above it. With the
  // parent at (100, 50), a children offset of (0, -20), a layout at (10, 5) and a translate of (3,
  // 0), the box lands at (113, 35).
  if (parent_ != nullptr) origin = parent_->WorldBound().Position() + parent_->childrenOffset_;
  layoutCache_ = ComputeLayout();
  const Vec2 translate = style_.translate.value_or(Vec2{});
  world_ = {origin.x + layoutCache_.x + translate.x, origin.y + layoutCache_.y + translate.y, layoutCache_.width,
            layoutCache_.height};
  worldValid_ = true;
  return world_;
}

// Relative to the element's own top left corner, not to the world: a left padding of 10 and a
// border of 2 give x = 12. Padding and borders larger than the box leave a size of 0, never a
// negative one.
Rect Element::ContentRect() const {
  const Rect box = Layout();
  const float left = Resolved(style_.padding.left, box.width) + style_.borderWidth.left.value_or(0);
  const float right = Resolved(style_.padding.right, box.width) + style_.borderWidth.right.value_or(0);
  const float top = Resolved(style_.padding.top, box.height) + style_.borderWidth.top.value_or(0);
  const float bottom = Resolved(style_.padding.bottom, box.height) + style_.borderWidth.bottom.value_or(0);
  return {left, top, std::max(0.0f, box.width - left - right), std::max(0.0f, box.height - top - bottom)};
}

const Rect& Element::SubtreeBounds() const {
  if (boundsValid_) return subtreeBounds_;
  Rect bounds = WorldBound();
  // A clipping element is bounded by its own box, whatever its children do. Otherwise children
  // that are not displayed are left out, while those with hidden visibility still count.
  if (!clipsChildren_) {
    for (const Element* child : children_) {
      if (child->Displayed()) bounds = Union(bounds, child->SubtreeBounds());
    }
  }
  subtreeBounds_ = bounds;
  boundsValid_ = true;
  return subtreeBounds_;
}

void Element::InvalidateBounds() {
  // Always reaches the parent: a child that was hidden when the parent's bounds were made may be shown now.
  boundsValid_ = false;
  // The climb ends at an ancestor that is already stale. A valid one above it was computed without
  // it, and making it displayed through InlineStyle starts a new climb from there.
  for (Element* e = parent_; e != nullptr && e->boundsValid_; e = e->parent_) e->boundsValid_ = false;
}

// Relies on a stale box having only stale boxes below it, which lets both early exits skip a whole
// subtree. World box and bounds are dropped together, because the bounds are built from the world
// box.
void Element::InvalidateWorld() {
  InvalidateBounds();
  if (!worldValid_) return;  // everything below is invalid already
  worldValid_ = false;
  std::vector<Element*> stack(children_.begin(), children_.end());
  while (!stack.empty()) {
    Element* e = stack.back();
    stack.pop_back();
    if (!e->worldValid_) continue;
    e->worldValid_ = false;
    e->boundsValid_ = false;
    stack.insert(stack.end(), e->children_.begin(), e->children_.end());
  }
}

void Element::QueueGeometryCheck() {
  if (panel_ != nullptr && !geometryQueued_) panel_->QueueGeometry(*this);
}

// Panel membership --------------------------------------------------------------------------------------------

void Element::JoinPanel(Panel* panel) {
  panel_ = panel;
  reported_ = false;
  if (!scheduled_.empty()) panel->AddScheduled(*this);
  if (meshGenerator_) panel->QueueRepaint(*this);
  for (Element* child : children_) child->JoinPanel(panel);
}

void Element::LeavePanel() {
  // Descendants share the panel of their ancestor, so without one here there is nothing to leave
  // further down.
  if (panel_ == nullptr) return;
  panel_->Forget(*this);
  panel_ = nullptr;
  for (Element* child : children_) child->LeavePanel();
}

// Events ------------------------------------------------------------------------------------------------------

Subscription Element::AddHandler(const void* type, Phase phase, std::function<void(EventBase&)> call) {
  const uint64_t id = nextHandlerId_++;
  // Each handler has its own allocation, so the one being called stays in place when it adds
  // others and the list grows.
  handlers_.push_back(std::make_unique<Handler>(Handler{type, phase, std::move(call), id, false}));
  Ref<Element> self(this);
  // The subscription may outlive the element, so it holds a Ref and an id instead of pointers;
  // unhooking after the element is gone does nothing.
  return Subscription([self, id] {
    if (Element* element = self.Get()) element->RemoveHandler(id);
  });
}

void Element::RemoveHandler(uint64_t id) {
  const auto found = std::find_if(handlers_.begin(), handlers_.end(), [id](const auto& h) { return h->id == id; });
  if (found == handlers_.end()) return;
  if (dispatching_ > 0) {
    // Erasing now would shift the list under the running loop; the entry is skipped and erased afterwards.
    (*found)->removed = true;
    handlersRemoved_ = true;
    return;
  }
  handlers_.erase(found);
}

void Element::RunHandlers(const void* type, Phase phase, EventBase& event) {
  if (handlers_.empty() || dying_ || !EnabledInHierarchy()) return;
  event.currentTarget = this;
  ++dispatching_;
  // The count is fixed here, so handlers added during the run wait for the next one. Indices stay
  // right because removal is postponed while dispatching_ is above zero.
  const size_t count = handlers_.size();
  for (size_t i = 0; i < count && !event.IsImmediatePropagationStopped(); ++i) {
    Handler& handler = *handlers_[i];
    if (handler.removed || handler.type != type || handler.phase != phase) continue;
    try {
      handler.call(event);
    } catch (const std::exception& error) {
      Log::Error(fmt::format("A UI event handler on \"{}\" failed: {}", name_, error.what()));
    }
    if (dying_) break;
  }
  // A handler can send another event to the same element, and both runs then use the same list;
  // only the outermost one may erase from it.
  if (--dispatching_ == 0 && handlersRemoved_) {
    std::erase_if(handlers_, [](const auto& h) { return h->removed; });
    handlersRemoved_ = false;
  }
}

void Element::Dispatch(const void* type, bool propagates, EventBase& event) {
  DispatchScope scope;
  event.target = this;
  if (!propagates) {
    RunHandlers(type, Phase::TrickleDown, event);
    RunHandlers(type, Phase::BubbleUp, event);
  } else {
    // The path is fixed now: elements moved or removed by a handler do not change who else is asked.
    std::vector<Element*>& path = scope.Scratch();
    path.clear();
    for (Element* e = this; e != nullptr; e = e->parent_) path.push_back(e);
    const Element* last = nullptr;
    auto step = [&](Element* e, Phase phase) {
      // Stopping propagation still lets the current element finish. The target comes last on the
      // way down and first on the way up, so a stop in its trickle-down handlers does not skip its
      // bubble-up handlers; an immediate stop does.
      if (event.IsImmediatePropagationStopped() || (event.IsPropagationStopped() && e != last)) return false;
      e->RunHandlers(type, phase, event);
      last = e;
      return true;
    };
    bool going = true;
    // The path starts at the target, so it is walked backwards first: for a button in a box in a
    // root the order is root, box, button, then button, box, root.
    for (size_t i = path.size(); going && i-- > 0;) going = step(path[i], Phase::TrickleDown);
    for (size_t i = 0; going && i < path.size(); ++i) going = step(path[i], Phase::BubbleUp);
  }
  event.currentTarget = this;
  // Stopped propagation does not hold back the default action; only preventing it does, or
  // handlers having removed or disabled the element.
  if (!event.IsDefaultPrevented() && !dying_ && EnabledInHierarchy()) {
    try {
      DefaultReaction(type, event);
    } catch (const std::exception& error) {
      Log::Error(fmt::format("The default action of \"{}\" failed: {}", name_, error.what()));
    }
  }
}

// Focus and capture -------------------------------------------------------------------------------------------

void Element::Focus() {
  if (panel_ == nullptr || dying_ || !EnabledInHierarchy() || !VisibleInHierarchy()) return;
  panel_->SetFocus(this);
}

void Element::Blur() {
  // Only the element that holds the focus may clear it, and holding it also means that panel_ is
  // not null.
  if (IsFocused()) panel_->SetFocus(nullptr);
}

bool Element::IsFocused() const { return panel_ != nullptr && panel_->Focused() == this; }

void Element::CapturePointer(int pointerId) {
  if (panel_ != nullptr && !dying_) panel_->SetCapture(pointerId, this);
}

void Element::ReleasePointer(int pointerId) {
  // Another element's capture of the same pointer is left alone.
  if (HasPointerCapture(pointerId)) panel_->ClearCapture(pointerId, true);
}

bool Element::HasPointerCapture(int pointerId) const {
  return panel_ != nullptr && panel_->CaptureOf(pointerId) == this;
}

// Scheduling and meshes ---------------------------------------------------------------------------------------

ScheduledItem Element::Schedule(std::function<void()> callback, double delayMs) {
  auto entry = std::make_shared<ScheduledItem::Entry>();
  entry->owner = this;
  entry->callback = std::move(callback);
  // Negative delays count as 0; 250 milliseconds become 0.25 seconds, the unit that is added to
  // the panel's clock.
  entry->delaySeconds = std::max(0.0, delayMs) / 1000.0;
  entry->sequence = NextScheduleSequence();
  ScheduleEntry(entry);
  return ScheduledItem(entry);
}

// An entry that is already listed is not added twice but gets a new due time. At a panel time of
// 12.0, a delay of 0.25 makes it due at 12.25.
void Element::ScheduleEntry(const std::shared_ptr<ScheduledItem::Entry>& entry) {
  if (std::find(scheduled_.begin(), scheduled_.end(), entry) == scheduled_.end()) scheduled_.push_back(entry);
  // Without a panel there is no clock to count from, so the entry stays untimed and JoinPanel
  // hands the element over later.
  entry->timed = panel_ != nullptr;
  if (panel_ == nullptr) return;
  entry->dueAt = panel_->Now() + entry->delaySeconds;
  panel_->AddScheduled(*this);
}

void Element::SetMeshGenerator(std::function<void(MeshWriter&)> generator) {
  meshGenerator_ = std::move(generator);
  MarkDirtyRepaint();
}

void Element::MarkDirtyRepaint() {
  // An element already queued is not queued again, so several changes before the repaint cost one
  // entry.
  if (panel_ != nullptr && !repaintQueued_) panel_->QueueRepaint(*this);
}

}  // namespace Kelvox::Platform
