/*
 * Scrolls by shifting the content inside the viewport; wheel input, ScrollTo and direct calls all
 * end in SetScrollOffset. That one place clamps the offset against the current layout, moves the
 * children and reports the change. Content smaller than the viewport gets a range of zero.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace Kelvox::Platform {

// InsertPhysical puts the content in the view itself; ChildHost would return content_, which is
// not set yet.
ScrollView::ScrollView() : content_(&InsertPhysical(std::make_unique<Element>(ContentName))) {
  SetClipsChildren(true);
  content_->SetPicking(PickingMode::Ignore);
  wheelHook_ = On<WheelEvent>([this](WheelEvent& wheel) {
    const Vec2 before = offset_;
    SetScrollOffset(offset_ + wheel.delta * WheelStep);
    // A view already at its limit lets the event go on, so an enclosing one can take it.
    if (offset_ != before) wheel.StopPropagation();
  });
}

Vec2 ScrollView::ContentExtent() const {
  if (content_->HasLayout()) return content_->Layout().Size();
  // Without a laid-out content, its children's rectangles say how far it reaches.
  Vec2 extent;
  for (const Element* child : content_->PhysicalChildren()) {
    const Rect r = child->Layout();
    extent.x = std::max(extent.x, r.XMax());
    extent.y = std::max(extent.y, r.YMax());
  }
  return extent;
}

Vec2 ScrollView::MaxScrollOffset() const {
  const Vec2 extent = ContentExtent();
  const Vec2 view = Layout().Size();
  return {std::max(0.0f, extent.x - view.x), std::max(0.0f, extent.y - view.y)};
}

void ScrollView::SetScrollOffset(Vec2 offset) {
  const Vec2 max = MaxScrollOffset();
  // std::clamp would pass NaN through, and NaN never equals the stored offset.
  auto clamp = [](float v, float hi) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, hi); };
  const Vec2 next{clamp(offset.x, max.x), clamp(offset.y, max.y)};
  if (next == offset_) return;
  offset_ = next;
  SetChildrenOffset(-offset_);
  OnScrolled();
}

void ScrollView::ScrollTo(const Element& element) {
  if (!content_->Contains(&element) || &element == content_) return;
  const Rect target = element.WorldBound();
  const Rect content = content_->WorldBound();
  // Where the element sits in the content, independent of the current offset.
  const Rect inContent{target.x - content.x, target.y - content.y, target.width, target.height};
  const Vec2 view = Layout().Size();
  Vec2 next = offset_;
  // Aligns the near edge if it is hidden, else the far one: in a view 100 high at offset 0, an
  // element from 150 to 180 gives 80.
  if (inContent.y < next.y) next.y = inContent.y;
  else if (inContent.YMax() > next.y + view.y) next.y = inContent.YMax() - view.y;
  if (inContent.x < next.x) next.x = inContent.x;
  else if (inContent.XMax() > next.x + view.x) next.x = inContent.XMax() - view.x;
  SetScrollOffset(next);
}

}  // namespace Kelvox::Platform
