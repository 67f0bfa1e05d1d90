#pragma once
// A clipping viewport over a content element. Add and Children go to the content; the scroll offset moves it
// (clamped to what the content holds), so points outside the viewport never pick the content.

#include "platform/ui/Element.h"

namespace Kelvox::Platform {

enum class ScrollerShown { Auto, Always, Never };

class ScrollView : public Element {
 public:
  // Panel units scrolled per wheel step.
  static constexpr float WheelStep = 18;
  // The name of the content element, for style sheets and lookups by name.
  static constexpr const char* ContentName = "scroll-view-content";

  ScrollView();

  Element& Content() { return *content_; }
  Vec2 ScrollOffset() const { return offset_; }
  void SetScrollOffset(Vec2 offset);
  // The largest offset: the content's extent less the viewport.
  Vec2 MaxScrollOffset() const;
  // Scrolls just enough to show `element` (which must lie in the content).
  void ScrollTo(const Element& element);
  ScrollerShown HorizontalScroller() const { return horizontal_; }
  void SetHorizontalScroller(ScrollerShown shown) { horizontal_ = shown; }
  ScrollerShown VerticalScroller() const { return vertical_; }
  void SetVerticalScroller(ScrollerShown shown) { vertical_ = shown; }

 protected:
  Element& ChildHost() override { return *content_; }
  const Element& ChildHost() const override { return *content_; }
  // The offset changed (after clamping).
  virtual void OnScrolled() {}

 private:
  Vec2 ContentExtent() const;

  Element* content_;
  Vec2 offset_{};
  ScrollerShown horizontal_ = ScrollerShown::Auto;
  ScrollerShown vertical_ = ScrollerShown::Auto;
  Subscription wheelHook_;
};

}  // namespace Kelvox::Platform
