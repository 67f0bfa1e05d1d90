#pragma once
// A node of the retained UI tree: name, classes, inline style, picking and enabled flags, a rectangle, event
// handlers in both phases, scheduled callbacks and an optional custom mesh. A parent owns its children. Nothing
// is drawn; tests read the state.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/assets/AssetRef.h"
#include "platform/assets/FontAsset.h"
#include "platform/assets/StyleSheetAsset.h"
#include "platform/core/Rect.h"
#include "platform/core/Subscription.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Events.h"
#include "platform/ui/MeshWriter.h"
#include "platform/ui/ScheduledItem.h"
#include "platform/ui/Style.h"

namespace Kelvox::Platform {

class Panel;

enum class PickingMode { Position, Ignore };

class Element : public RefTarget {
 public:
  Element() = default;
  explicit Element(std::string name) : name_(std::move(name)) {}
  virtual ~Element();

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  PickingMode Picking() const { return picking_; }
  void SetPicking(PickingMode mode) { picking_ = mode; }
  const std::string& Tooltip() const { return tooltip_; }
  void SetTooltip(std::string tooltip) { tooltip_ = std::move(tooltip); }
  // The element's own flag; EnabledInHierarchy also needs every ancestor enabled.
  bool Enabled() const { return enabledSelf_; }
  void SetEnabled(bool enabled) { enabledSelf_ = enabled; }
  bool EnabledInHierarchy() const;
  // Whether a primary press gives this element the keyboard focus (controls: yes; plain elements: no).
  bool Focusable() const { return focusable_; }
  void SetFocusable(bool focusable) { focusable_ = focusable; }

  // Children is the logical tree: for a scroll view, its content's children. Parent and PhysicalChildren are
  // the physical tree that geometry and picking walk.
  Element* Parent() const { return parent_; }
  std::span<Element* const> Children() const { return ChildHost().children_; }
  size_t ChildCount() const { return ChildHost().children_.size(); }
  std::span<Element* const> PhysicalChildren() const { return children_; }

  template <class T = Element, class... A>
  T& Add(A&&... arguments) {
    auto child = std::make_unique<T>(std::forward<A>(arguments)...);
    T& added = *child;
    Insert(std::move(child));
    return added;
  }
  // Takes ownership; appends, or inserts before the child now at `index` (clamped).
  Element& Insert(std::unique_ptr<Element> child, std::optional<size_t> index = {});
  // Moves an element that already has a parent under this one. Error(Argument) for this element itself, one of
  // its ancestors (adopting into its own subtree) or an element without a parent.
  void Adopt(Element& child, std::optional<size_t> index = {});
  // Detaches and destroys this element; inside an event dispatch or a UI update the destruction waits until it
  // unwinds, and a detached element gets no further handlers.
  void RemoveFromHierarchy();
  void Clear();
  void BringToFront();
  void SendToBack();
  // This element or one below it.
  bool Contains(const Element* other) const;
  // Self or below, depth-first, by exact name (and type).
  template <class T = Element>
  T* Find(std::string_view name) {
    return static_cast<T*>(FindNamed(name, [](Element& e) {
      if constexpr (std::is_same_v<T, Element>) {
        return true;
      } else {
        return dynamic_cast<T*>(&e) != nullptr;
      }
    }));
  }
  // Self and everything below of type T, depth-first.
  template <class T>
  std::vector<T*> Query() {
    std::vector<T*> found;
    Walk([&](Element& e) {
      if (auto* match = dynamic_cast<T*>(&e)) found.push_back(match);
    });
    return found;
  }

  void AddClass(std::string_view name);
  void RemoveClass(std::string_view name);
  void EnableClass(std::string_view name, bool enabled);
  void ToggleClass(std::string_view name) { EnableClass(name, !HasClass(name)); }
  bool HasClass(std::string_view name) const;
  std::span<const std::string> Classes() const { return classes_; }

  // Writing through this reference may move the element, so it is checked at the next read of its rectangle and
  // at the next UI update.
  Style& InlineStyle();
  const Style& InlineStyle() const { return style_; }
  // Display and visibility as set inline (unset means shown).
  bool Displayed() const { return style_.display.value_or(Display::Flex) == Display::Flex; }
  bool VisibleInHierarchy() const;
  std::any& UserData() { return userData_; }
  // Style sheets and fonts are recorded, never applied.
  void AddStyleSheet(AssetRef<StyleSheetAsset> sheet);
  std::span<const AssetRef<StyleSheetAsset>> StyleSheets() const { return styleSheets_; }
  void SetFont(AssetRef<FontAsset> font) { font_ = std::move(font); }
  const AssetRef<FontAsset>& Font() const { return font_; }
  // A value of type S owned by this element, made on first use; it lives as long as the element.
  template <class S>
  S& SideData() {
    const void* key = &SideKey<S>::id;
    for (auto& [k, value] : sideData_) {
      if (k == key) return *static_cast<S*>(value.get());
    }
    auto value = std::make_shared<S>();
    S& made = *value;
    sideData_.emplace_back(key, std::move(value));
    return made;
  }
  // The element's S when SideData made one, else null; never makes one.
  template <class S>
  const S* FindSideData() const {
    const void* key = &SideKey<S>::id;
    for (const auto& [k, value] : sideData_) {
      if (k == key) return static_cast<const S*>(value.get());
    }
    return nullptr;
  }

  // Rectangle in the parent's space: from the inline insets and sizes for absolute elements (percent of the
  // parent; left with right stretches), else from SetLayout.
  Rect Layout() const;
  void SetLayout(Rect inParent);
  bool HasLayout() const { return hasLayout_ || style_.position == Position::Absolute; }
  // Rectangle in panel space; translation included.
  Rect WorldBound() const;
  // The rectangle less padding and borders, in the element's own space (its top left is 0, 0), where mesh
  // generators draw.
  Rect ContentRect() const;
  // Null while not attached to a panel.
  Panel* GetPanel() const { return panel_; }

  template <class E>
  [[nodiscard]] Subscription On(std::function<void(E&)> handler, Phase phase = Phase::BubbleUp) {
    static_assert(std::is_base_of_v<EventBase, E>, "handlers take an event");
    return AddHandler(EventKeyOf<E>(), phase, [handler = std::move(handler)](EventBase& event) {
      E& typed = static_cast<E&>(event);
      if constexpr (std::is_base_of_v<PointerEvent, E>) {
        typed.localPosition = typed.position - typed.currentTarget->WorldBound().Position();
      }
      handler(typed);
    });
  }
  // Dispatches to this element: trickle-down from the root, the element, bubble-up back (or this element only,
  // for events that do not propagate), then the element's default action unless prevented.
  template <class E>
  void Send(E& event) {
    Dispatch(EventKeyOf<E>(), E::Propagates, event);
  }

  void Focus();
  void Blur();
  bool IsFocused() const;
  void CapturePointer(int pointerId);
  void ReleasePointer(int pointerId);
  bool HasPointerCapture(int pointerId) const;

  // Runs `callback` at the first UI update at least `delayMs` of unscaled time from now (0: the next update).
  [[nodiscard]] ScheduledItem Schedule(std::function<void()> callback, double delayMs = 0);

  // The generator runs at the next UI update after it is set, after MarkDirtyRepaint and after the element's
  // rectangle changes; what it writes is kept in LastMesh.
  void SetMeshGenerator(std::function<void(MeshWriter&)> generator);
  void MarkDirtyRepaint();
  const MeshCapture& LastMesh() const { return mesh_; }

 protected:
  // The element that Add and Children use: itself, or a scroll view's content.
  virtual Element& ChildHost() { return *this; }
  virtual const Element& ChildHost() const { return *this; }
  // The element's own reaction to an event targeted at it, after the handlers, unless prevented.
  virtual void DefaultReaction(const void* /*eventKey*/, EventBase& /*event*/) {}
  // Adds a physical child, bypassing ChildHost (for controls building their own parts).
  Element& InsertPhysical(std::unique_ptr<Element> child, std::optional<size_t> index = {});
  // Moves the world rectangles of all children (a scroll view's offset).
  void SetChildrenOffset(Vec2 offset);
  // Children outside this element's rectangle are neither picked nor counted in its bounds.
  void SetClipsChildren(bool clips) { clipsChildren_ = clips; }
  bool ClipsChildren() const { return clipsChildren_; }
  // The geometry changed (world rectangle differs); called at the UI update, before the event.
  virtual void OnGeometryChanged() {}

 private:
  friend class Panel;
  friend class ScheduledItem;

  template <class S>
  struct SideKey {
    static inline const char id = 0;
  };
  struct Handler {
    const void* type = nullptr;
    Phase phase = Phase::BubbleUp;
    std::function<void(EventBase&)> call;
    uint64_t id = 0;
    bool removed = false;
  };

  Subscription AddHandler(const void* type, Phase phase, std::function<void(EventBase&)> call);
  void RemoveHandler(uint64_t id);
  void RunHandlers(const void* type, Phase phase, EventBase& event);
  void Dispatch(const void* type, bool propagates, EventBase& event);
  Element* FindNamed(std::string_view name, bool (*matches)(Element&));
  void Walk(const std::function<void(Element&)>& visit);

  // Tree surgery.
  Element& Attach(std::unique_ptr<Element> child, std::optional<size_t> index);
  std::unique_ptr<Element> Detach();
  void JoinPanel(Panel* panel);
  void LeavePanel();
  void MarkDying();

  // Geometry caches.
  void InvalidateWorld();
  void InvalidateBounds();
  Rect ComputeLayout() const;
  const Rect& SubtreeBounds() const;
  void QueueGeometryCheck();

  void ScheduleEntry(const std::shared_ptr<ScheduledItem::Entry>& entry);

  std::string name_{};
  std::string tooltip_{};
  std::vector<std::string> classes_{};
  PickingMode picking_ = PickingMode::Position;
  bool enabledSelf_ = true;
  bool focusable_ = false;
  bool clipsChildren_ = false;
  // Detached inside a dispatch and waiting to be destroyed: gets no handlers.
  bool dying_ = false;

  Element* parent_ = nullptr;
  std::vector<Element*> children_;  // owned
  Panel* panel_ = nullptr;

  Style style_{};
  Rect layout_{};
  bool hasLayout_ = false;
  Vec2 childrenOffset_{};
  // Caches; invalid world implies invalid world below, invalid bounds implies invalid bounds above.
  mutable Rect layoutCache_;
  mutable Rect world_;
  mutable bool worldValid_ = false;
  mutable Rect subtreeBounds_;
  mutable bool boundsValid_ = false;
  // Geometry-change reporting.
  Rect reportedWorld_{};
  bool reported_ = false;
  bool geometryQueued_ = false;
  uint64_t geometryVisit_ = 0;

  std::vector<std::unique_ptr<Handler>> handlers_{};
  int dispatching_ = 0;
  bool handlersRemoved_ = false;
  uint64_t nextHandlerId_ = 1;

  std::vector<std::shared_ptr<ScheduledItem::Entry>> scheduled_{};
  bool inScheduleList_ = false;

  std::function<void(MeshWriter&)> meshGenerator_;
  MeshCapture mesh_{};
  bool repaintQueued_ = false;

  std::any userData_{};
  std::vector<AssetRef<StyleSheetAsset>> styleSheets_{};
  AssetRef<FontAsset> font_{};
  std::vector<std::pair<const void*, std::shared_ptr<void>>> sideData_;
};

}  // namespace Kelvox::Platform
