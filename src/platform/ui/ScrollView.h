#pragma once
// A clipping viewport over a content element. Add and Children go to the content; the scroll offset moves it
// (clamped to what the content holds), so points outside the viewport never pick the content.

#include "platform/ui/Element.h"

namespace Kelvox::Platform {

enum class ScrollerVisibility { Auto, AlwaysVisible, Hidden };

class ScrollView : public Element {
 public:
  // Panel units scrolled per wheel step.
  static constexpr float WheelStep = 18;

  ScrollView();

  Element& Content() { return *content_; }
  Vec2 ScrollOffset() const { return offset_; }
  void SetScrollOffset(Vec2 offset);
  // The largest offset: the content's extent less the viewport.
  Vec2 MaxScrollOffset() const;
  // Scrolls just enough to show `element` (which must lie in the content).
  void ScrollTo(const Element& element);
  ScrollerVisibility HorizontalScroller() const { return horizontal_; }
  void SetHorizontalScroller(ScrollerVisibility visibility) { horizontal_ = visibility; }
  ScrollerVisibility VerticalScroller() const { return vertical_; }
  void SetVerticalScroller(ScrollerVisibility visibility) { vertical_ = visibility; }

 protected:
  Element& ContentContainer() override { return *content_; }
  const Element& ContentContainer() const override { return *content_; }
  // The offset changed (after clamping).
  virtual void OnScrolled() {}

 private:
  Vec2 ContentExtent() const;

  Element* content_;
  Vec2 offset_{};
  ScrollerVisibility horizontal_ = ScrollerVisibility::Auto;
  ScrollerVisibility vertical_ = ScrollerVisibility::Auto;
  Subscription wheelHook_;
};

}  // namespace Kelvox::Platform
